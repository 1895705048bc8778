/*
 * Rasterises in software into a float RGB frame. Quads are filled by mapping pixel centres back
 * into the quad's unit square, shapes by evaluating a coverage function at pixel centres, and
 * glyphs by copying stb_truetype bitmaps; all of them end in the same blend. There is no depth
 * buffer, so whatever is drawn later covers what was drawn before. Quad edges are hard, and are
 * smoothed when the caller halves the finished frame before converting it to bytes.
 */
#include "ClipPainter.h"

#include <stb_image.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace velkoda::bake {

Picture LoadPicture(const std::string& path) {
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb_image deliver RGBA whatever the file holds; n only receives the file's
    // own channel count. The size computed below relies on that.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) throw std::runtime_error("cannot read the picture " + path);
    Picture p{w, h,
              std::vector<std::uint8_t>(data, data + static_cast<std::size_t>(w) *
                                                         static_cast<std::size_t>(h) * 4)};
    stbi_image_free(data);
    return p;
}

void Frame::Clear(Rgb c) {
    std::fill(px_.begin(), px_.end(), c);
}

// Moves the pixel towards c by the fraction a: 0.2 blended with 1.0 at 0.25 gives 0.4. There is no
// bounds check here, so callers must clip first, as Mix does by testing and the fill loops do by
// clamping their ranges.
void Frame::Blend(int x, int y, Rgb c, float a) {
    Rgb& d = px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)];
    d.r += (c.r - d.r) * a;
    d.g += (c.g - d.g) * a;
    d.b += (c.b - d.b) * a;
}

namespace {

// The projective map of the unit square onto a quad (Heckbert's
// square-to-quad), kept as its inverse: pixel → picture coordinates.
struct Inverse {
    // Row by row, and correct only up to a common factor. Map divides by its third row, which
    // cancels the factor, so the determinant is not divided out.
    double m[9]{};
    // Stays false for a collapsed quad, and then nothing is painted.
    bool ok = false;

    explicit Inverse(const Pt q[4]) {
        const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y,
                     x3 = q[3].x, y3 = q[3].y;
        // The corners stand for (0,0), (1,0), (1,1) and (0,1) in that order. dx3 and dy3 measure
        // how far the quad is from a parallelogram; when both vanish, g and h stay 0 and the map
        // is affine.
        const double dx1 = x1 - x2, dx2 = x3 - x2, dx3 = x0 - x1 + x2 - x3;
        const double dy1 = y1 - y2, dy2 = y3 - y2, dy3 = y0 - y1 + y2 - y3;
        double g = 0, h = 0;
        const double det = dx1 * dy2 - dx2 * dy1;
        if (std::abs(dx3) > 1e-9 || std::abs(dy3) > 1e-9) {
            if (std::abs(det) < 1e-12) return;
            g = (dx3 * dy2 - dx2 * dy3) / det;
            h = (dx1 * dy3 - dx3 * dy1) / det;
        }
        const double a = x1 - x0 + g * x1, b = x3 - x0 + h * x3, c = x0;
        const double d = y1 - y0 + g * y1, e = y3 - y0 + h * y3, f = y0;
        // Adjugate of [[a b c][d e f][g h 1]].
        const double A[9] = {e - f * h,     c * h - b,     b * f - c * e, f * g - d,    a - c * g,
                             c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
        // The determinant, from the first row and the adjugate's first column. Near zero, the quad
        // has no area and no inverse.
        const double D = a * A[0] + b * A[3] + c * A[6];
        if (std::abs(D) < 1e-12) return;
        std::copy(A, A + 9, m);
        ok = true;
    }
    bool Map(double x, double y, float& s, float& t) const {
        // A vanishing w means the pixel lies on the map's horizon and has no finite picture
        // position.
        const double w = m[6] * x + m[7] * y + m[8];
        if (std::abs(w) < 1e-12) return false;
        s = static_cast<float>((m[0] * x + m[1] * y + m[2]) / w);
        t = static_cast<float>((m[3] * x + m[4] * y + m[5]) / w);
        return true;
    }
};

struct Texel {
    Rgb c;
    float a;
};

// Bilinear, wrapping (tiled floors), straight alpha.
Texel Sample(const Picture& p, float s, float t) {
    // Texel centres sit at half positions, hence the shift. With a width of 4 and s = 0, x is
    // -0.5: columns -1 and 0 weigh half each, and -1 wraps to 3.
    float x = s * static_cast<float>(p.w) - 0.5f, y = t * static_cast<float>(p.h) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ux = x - fx, uy = y - fy;
    auto at = [&](int ix, int iy, float wgt, float* acc) {
        // The remainder of a negative number is negative in C++, so the width is added before the
        // second remainder: -1 becomes 3 for a width of 4.
        ix = ((ix % p.w) + p.w) % p.w;
        iy = ((iy % p.h) + p.h) % p.h;
        const std::uint8_t* q = &p.px[(static_cast<std::size_t>(iy) * static_cast<std::size_t>(p.w) +
                                       static_cast<std::size_t>(ix)) *
                                      4];
        // Colours are summed weighted by alpha, so the hidden colour of transparent texels does
        // not bleed into edges. The return below divides the alpha out again.
        const float a = q[3] / 255.0f * wgt;
        acc[0] += q[0] / 255.0f * a;
        acc[1] += q[1] / 255.0f * a;
        acc[2] += q[2] / 255.0f * a;
        acc[3] += a;
    };
    float acc[4]{};
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    at(ix, iy, (1 - ux) * (1 - uy), acc);
    at(ix + 1, iy, ux * (1 - uy), acc);
    at(ix, iy + 1, (1 - ux) * uy, acc);
    at(ix + 1, iy + 1, ux * uy, acc);
    // Fully transparent surroundings would otherwise divide by zero.
    if (acc[3] <= 0) return {{}, 0};
    return {{acc[0] / acc[3], acc[1] / acc[3], acc[2] / acc[3]}, acc[3]};
}

} // namespace

// Calls `paint(x, y, s, t)` for every pixel whose centre lies inside the
// quad, with (s, t) its place in the quad's unit square.
template <class Paint> void Frame::ForEachPixelIn(const Pt q[4], Paint&& paint) {
    Inverse inv(q);
    if (!inv.ok) return;
    float x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, q[i].x), x1 = std::max(x1, q[i].x);
        y0 = std::min(y0, q[i].y), y1 = std::max(y1, q[i].y);
    }
    // The bounding box is cut to the frame, which is what allows paint to call Blend unchecked. A
    // quad wholly outside leaves an empty range.
    const int ix0 = std::max(0, static_cast<int>(x0)), ix1 = std::min(w_ - 1, static_cast<int>(x1) + 1);
    const int iy0 = std::max(0, static_cast<int>(y0)), iy1 = std::min(h_ - 1, static_cast<int>(y1) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            float s, t;
            if (inv.Map(x + 0.5, y + 0.5, s, t) && s >= 0 && s <= 1 && t >= 0 && t <= 1) paint(x, y, s, t);
        }
}

void Frame::Quad(const Pt q[4], const Picture& pic, float shade, float alpha, float tile) {
    // An empty picture would make Sample take a remainder by zero.
    if (pic.w == 0) return;
    ForEachPixelIn(q, [&](int x, int y, float s, float t) {
        // With tile = 2, s = 0.75 becomes 1.5, which Sample wraps to the middle of the picture's
        // second copy.
        Texel tx = Sample(pic, s * tile, t * tile);
        if (tx.a > 0) Blend(x, y, {tx.c.r * shade, tx.c.g * shade, tx.c.b * shade}, tx.a * alpha);
    });
}

void Frame::Quad(const Pt q[4], Rgb colour, float alpha) {
    ForEachPixelIn(q, [&](int x, int y, float, float) { Blend(x, y, colour, alpha); });
}

void Frame::Sprite(const Picture& pic, Pt c, float size, float radians, float alpha) {
    // The height follows the picture's proportions: a 200 by 100 picture at size 64 gets half
    // extents 32 and 16. The lower bound of 1 covers an empty picture.
    const float hw = size / 2,
                hh = size * static_cast<float>(pic.h) / static_cast<float>(std::max(1, pic.w)) / 2;
    const float cs = std::cos(radians), sn = std::sin(radians);
    // y grows downwards, so positive radians turn clockwise on screen.
    auto corner = [&](float dx, float dy) { return Pt{c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs}; };
    const Pt q[4] = {corner(-hw, -hh), corner(hw, -hh), corner(hw, hh), corner(-hw, hh)};
    Quad(q, pic, 1, alpha);
}

// Calls coverage at the pixel centres of the given box, cut to the frame, and blends where it is
// above zero. The box must enclose the whole soft edge, or the shape is cut off straight.
template <class F>
void Frame::Shape(float x0, float y0, float x1, float y1, F coverage, Rgb colour, float alpha) {
    const int ix0 = std::max(0, static_cast<int>(x0) - 1), ix1 = std::min(w_ - 1, static_cast<int>(x1) + 1);
    const int iy0 = std::max(0, static_cast<int>(y0) - 1), iy1 = std::min(h_ - 1, static_cast<int>(y1) + 1);
    for (int y = iy0; y <= iy1; ++y)
        for (int x = ix0; x <= ix1; ++x) {
            const float a = coverage(x + 0.5f, y + 0.5f);
            if (a > 0) Blend(x, y, colour, std::min(1.0f, a) * alpha);
        }
}

void Frame::Ellipse(Pt c, float rx, float ry, Rgb colour, float alpha, float soft) {
    // Keeps the division by soft below away from zero.
    soft = std::max(soft, 0.5f);
    Shape(
        c.x - rx - soft, c.y - ry - soft, c.x + rx + soft, c.y + ry + soft,
        [&](float x, float y) {
            const float dx = (x - c.x) / rx, dy = (y - c.y) / ry;
            // Scaling by the shorter radius turns the relative distance into roughly pixels. For a
            // circle of radius 10 with soft = 2, coverage is 1 at distance 9, 0.5 at 10 and 0 at
            // 11.
            const float d = (std::sqrt(dx * dx + dy * dy) - 1) * std::min(rx, ry); // about pixels
            return std::clamp(0.5f - d / soft, 0.0f, 1.0f);
        },
        colour, alpha);
}

void Frame::Ring(Pt c, float radius, float halfWidth, Rgb colour, float alpha) {
    const float r = radius + halfWidth + 1;
    Shape(
        c.x - r, c.y - r, c.x + r, c.y + r,
        [&](float x, float y) {
            // Distance from the band's edge, negative inside it. With radius 30 and halfWidth 5,
            // coverage is half at distances 25 and 35.
            const float d = std::abs(std::hypot(x - c.x, y - c.y) - radius) - halfWidth;
            return std::clamp(0.5f - d, 0.0f, 1.0f);
        },
        colour, alpha);
}

void Frame::RoundRect(Pt c, float halfW, float halfH, float radius, float radians, Rgb colour, float alpha) {
    const float cs = std::cos(radians), sn = std::sin(radians);
    // Half the diagonal encloses the rectangle at any angle.
    const float r = std::hypot(halfW, halfH) + 1;
    Shape(
        c.x - r, c.y - r, c.x + r, c.y + r,
        [&](float x, float y) {
            // Turns the pixel back by the rectangle's angle, so the test below can treat the sides
            // as axis-aligned.
            const float lx = (x - c.x) * cs + (y - c.y) * sn, ly = -(x - c.x) * sn + (y - c.y) * cs;
            const float qx = std::abs(lx) - halfW + radius, qy = std::abs(ly) - halfH + radius;
            // Signed distance to a rectangle shrunk by radius, then grown again by it, which
            // rounds the corners. On the middle of the right side, qx equals radius and qy is
            // negative, so d is 0 and coverage 0.5.
            const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
                            std::min(std::max(qx, qy), 0.0f) - radius;
            return std::clamp(0.5f - d, 0.0f, 1.0f);
        },
        colour, alpha);
}

Frame Frame::Halved() const {
    // An odd last row or column is dropped by the integer division.
    Frame out(w_ / 2, h_ / 2);
    for (int y = 0; y < out.h_; ++y)
        for (int x = 0; x < out.w_; ++x) {
            Rgb a = At(2 * x, 2 * y), b = At(2 * x + 1, 2 * y), c = At(2 * x, 2 * y + 1),
                d = At(2 * x + 1, 2 * y + 1);
            out.px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.w_) +
                    static_cast<std::size_t>(x)] = {(a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4,
                                                    (a.b + b.b + c.b + d.b) / 4};
        }
    return out;
}

std::vector<std::uint8_t> Frame::Rgba8() const {
    std::vector<std::uint8_t> out(px_.size() * 4);
    auto byte = [](float v) {
        // Clamped before scaling, since a value outside 0 to 1 would not fit a byte; 0.5 rounds to
        // 128.
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    };
    for (std::size_t i = 0; i < px_.size(); ++i) {
        out[i * 4] = byte(px_[i].r);
        out[i * 4 + 1] = byte(px_[i].g);
        out[i * 4 + 2] = byte(px_[i].b);
        out[i * 4 + 3] = 255;
    }
    return out;
}

// stb_truetype's info keeps a pointer into data, so the bytes must outlive it and must not be
// reallocated after the constructor.
struct Font::State {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
};

Font::Font(const std::string& path) : s_(std::make_unique<State>()) {
    std::ifstream in(path, std::ios::binary);
    s_->data.assign(std::istreambuf_iterator<char>(in), {});
    // A file that could not be opened leaves data empty, so this test covers that case too.
    if (s_->data.empty() || !stbtt_InitFont(&s_->info, s_->data.data(), 0))
        throw std::runtime_error("cannot read the font " + path);
}

// Defined here because destroying the unique_ptr needs the complete State.
Font::~Font() = default;

// Must advance exactly as Draw does, since callers centre text by this width.
float Font::Width(const std::string& text, float px) const {
    const float scale = stbtt_ScaleForPixelHeight(&s_->info, px);
    float w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int adv = 0, lsb = 0;
        // One byte is one code point, so the text is read as Latin-1. The cast keeps bytes above
        // 127 from turning negative.
        stbtt_GetCodepointHMetrics(&s_->info, static_cast<unsigned char>(text[i]), &adv, &lsb);
        w += static_cast<float>(adv) * scale;
        if (i + 1 < text.size())
            w += static_cast<float>(stbtt_GetCodepointKernAdvance(&s_->info,
                                                                  static_cast<unsigned char>(text[i]),
                                                                  static_cast<unsigned char>(text[i + 1]))) *
                 scale;
    }
    return w;
}

void Font::Draw(Frame& f, const std::string& text, Pt at, float px, Rgb colour, float alpha) const {
    const float scale = stbtt_ScaleForPixelHeight(&s_->info, px);
    float x = at.x;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int cp = static_cast<unsigned char>(text[i]);
        int w = 0, h = 0, xo = 0, yo = 0;
        unsigned char* bmp = stbtt_GetCodepointBitmap(&s_->info, scale, scale, cp, &w, &h, &xo, &yo);
        // Only the glyph's position is rounded; x keeps its fraction, so rounding errors do not
        // add up along the line. The offsets place the bitmap relative to the baseline.
        const int bx = static_cast<int>(std::lround(x)) + xo, by = static_cast<int>(std::lround(at.y)) + yo;
        for (int yy = 0; yy < h; ++yy)
            for (int xx = 0; xx < w; ++xx) {
                const int X = bx + xx, Y = by + yy;
                const float a = bmp[yy * w + xx] / 255.0f;
                // Mix rather than Blend, because glyphs are not cut to the frame beforehand.
                if (a > 0) f.Mix(X, Y, colour, a * alpha);
            }
        stbtt_FreeBitmap(bmp, nullptr);
        int adv = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(&s_->info, cp, &adv, &lsb);
        x += static_cast<float>(adv) * scale;
        if (i + 1 < text.size())
            x += static_cast<float>(
                     stbtt_GetCodepointKernAdvance(&s_->info, cp, static_cast<unsigned char>(text[i + 1]))) *
                 scale;
    }
}

} // namespace velkoda::bake
