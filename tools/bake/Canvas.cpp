/*
 * Paints distance shapes onto float pixels and converts the result to 8-bit RGBA. setView fixes
 * how units map to pixels; fill() reverses that mapping at each pixel centre, turns the shape's
 * distance into coverage and blends the paint over what is there. Outlines, shadows and plain
 * colours all go through that loop, so the order of calls is the stacking order. Paints give
 * straight alpha and storage is premultiplied, so the reading methods divide alpha out again.
 * generate(), draw(), at() and sample() work in pixels and ignore the view.
 */
#include "Canvas.h"

#include <cmath>
#include <memory>

namespace velkoda::bake {

Paint solid(Color c) {
    return [c](Vec2) { return c; };
}

Paint linearGradient(Vec2 from, Vec2 to, Color a, Color b) {
    const Vec2 d = to - from;
    const float len2 = dot(d, d);
    // The projection of p onto the line gives 0 at from and 1 at to, and the clamp holds the end
    // colours beyond them. The two points must differ, or len2 is zero.
    return [=](Vec2 p) { return mix(a, b, clamp01(dot(p - from, d) / len2)); };
}

Paint radialGradient(Vec2 centre, float radius, Color inner, Color outer) {
    return [=](Vec2 p) { return mix(inner, outer, clamp01(length(p - centre) / radius)); };
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, Color{0, 0, 0, 0}) {}

void Canvas::setView(Vec2 originPx, float pixelsPerUnit) {
    origin_ = originPx;
    scale_ = pixelsPerUnit;
}

Shape Canvas::sampled(const Shape& shape, float marginUnits) const {
    const Rect b = grow(shape.bounds, marginUnits);
    const int x0 = std::max(0, static_cast<int>(std::floor(origin_.x + b.x0 * scale_)) - 2);
    const int y0 = std::max(0, static_cast<int>(std::floor(origin_.y + b.y0 * scale_)) - 2);
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(origin_.x + b.x1 * scale_)) + 2);
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(origin_.y + b.y1 * scale_)) + 2);
    // Interpolation needs at least two samples each way; with fewer, the original shape is
    // returned.
    if (x1 <= x0 || y1 <= y0) return shape;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // Shared, so copies of the returned function use one grid instead of duplicating the samples.
    auto grid = std::make_shared<std::vector<float>>(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            (*grid)[static_cast<std::size_t>(y) * w + x] =
                shape.sdf({(x0 + x + 0.5f - origin_.x) / scale_, (y0 + y + 0.5f - origin_.y) / scale_});
    // Local copies, so the returned shape keeps the view it was sampled under and does not refer
    // back to this canvas.
    const Vec2 origin = origin_;
    const float scale = scale_;
    return {[=](Vec2 p) {
                // Position in grid cells, whose centres hold the samples.
                const float gx = origin.x + p.x * scale - 0.5f - static_cast<float>(x0);
                const float gy = origin.y + p.y * scale - 0.5f - static_cast<float>(y0);
                // Outside the grid the exact distance is evaluated, so the result stays correct
                // there but costs as much as before.
                if (gx < 0 || gy < 0 || gx > static_cast<float>(w - 1) || gy > static_cast<float>(h - 1))
                    return shape.sdf(p);
                // On the last sample the cell is held one back: with w = 10 and gx = 9, ix is 8
                // and tx is 1, so reading ix + 1 stays inside the grid.
                const int ix = std::min(static_cast<int>(gx), w - 2),
                          iy = std::min(static_cast<int>(gy), h - 2);
                const float tx = gx - static_cast<float>(ix), ty = gy - static_cast<float>(iy);
                const float* r0 = &(*grid)[static_cast<std::size_t>(iy) * w + ix];
                const float* r1 = r0 + w;
                return lerp(lerp(r0[0], r0[1], tx), lerp(r1[0], r1[1], tx), ty);
            },
            shape.bounds};
}

void Canvas::fill(const Shape& shape, const Paint& paint, float softnessPx) {
    // The bounds must be widened by more than the soft edge's reach, or the blur would end in a
    // straight cut.
    const float margin = 1.5f + 2.0f * softnessPx;
    const Rect b = shape.bounds;
    const int x0 = std::max(0, static_cast<int>(std::floor(origin_.x + b.x0 * scale_ - margin)));
    const int y0 = std::max(0, static_cast<int>(std::floor(origin_.y + b.y0 * scale_ - margin)));
    const int x1 = std::min(width_ - 1, static_cast<int>(std::ceil(origin_.x + b.x1 * scale_ + margin)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(origin_.y + b.y1 * scale_ + margin)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const Vec2 p{(x + 0.5f - origin_.x) / scale_, (y + 0.5f - origin_.y) / scale_};
            const float d = shape.sdf(p) * scale_;
            // With d in pixels, a crisp edge is fully covered at -0.5, half at 0 and empty at 0.5.
            // A soft edge fades from -softnessPx to softnessPx, also passing one half on the
            // outline.
            const float cover =
                softnessPx > 0 ? 1.0f - smoothstep(-softnessPx, softnessPx, d) : clamp01(0.5f - d);
            if (cover <= 0.0f) continue;
            const Color c = paint(p);
            const float a = c.a * cover;
            Color& dst = pixels_[static_cast<std::size_t>(y) * width_ + x];
            // Opaque red at half coverage over an empty pixel is stored as red 0.5, alpha 0.5;
            // at() returns it as red 1, alpha 0.5.
            dst = {c.r * a + dst.r * (1 - a), c.g * a + dst.g * (1 - a), c.b * a + dst.b * (1 - a),
                   a + dst.a * (1 - a)};
        }
    }
}

void Canvas::fill(const Shape& shape, Color colour, float softnessPx) {
    fill(shape, solid(colour), softnessPx);
}

void Canvas::fillOutlined(const Shape& shape, const Paint& paint, Color outline, float width) {
    // The grown shape goes first and the paint covers its middle, so a translucent paint lets the
    // outline colour show through.
    fill(offset(shape, width), outline);
    fill(shape, paint);
}

void Canvas::shadow(const Shape& shape, Vec2 offsetUnits, float blurPx, Color colour) {
    fill(translate(shape, offsetUnits), colour, blurPx);
}

void Canvas::generate(const std::function<Color(int, int)>& texel) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color c = texel(x, y);
            // Replaces the pixel without blending; texel returns straight alpha, which is
            // premultiplied here for storage.
            pixels_[static_cast<std::size_t>(y) * width_ + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a};
        }
}

void Canvas::draw(const Canvas& src, int ox, int oy) {
    for (int y = 0; y < src.height_; ++y) {
        const int ty = oy + y;
        if (ty < 0 || ty >= height_) continue;
        for (int x = 0; x < src.width_; ++x) {
            const int tx = ox + x;
            if (tx < 0 || tx >= width_) continue;
            const Color s = src.pixels_[static_cast<std::size_t>(y) * src.width_ + x];
            Color& d = pixels_[static_cast<std::size_t>(ty) * width_ + tx];
            // The source is already premultiplied, so its colour is added without another
            // multiplication by alpha.
            d = {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a), s.a + d.a * (1 - s.a)};
        }
    }
}

Color Canvas::at(int x, int y) const {
    const Color c = pixels_[static_cast<std::size_t>(y) * width_ + x];
    // Avoids dividing by zero; a fully transparent pixel has no colour to recover.
    if (c.a <= 0.0f) return {0, 0, 0, 0};
    return {c.r / c.a, c.g / c.a, c.b / c.a, c.a};
}

Color Canvas::sample(float x, float y) const {
    // Shifts to pixel centres: x = 3.0 gives gx = 2.5, an equal mix of columns 2 and 3.
    const float gx = x - 0.5f, gy = y - 0.5f;
    const int x0 = static_cast<int>(std::floor(gx)), y0 = static_cast<int>(std::floor(gy));
    const float tx = gx - static_cast<float>(x0), ty = gy - static_cast<float>(y0);
    Color acc{0, 0, 0, 0};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            const int px = x0 + i, py = y0 + j;
            // A neighbour outside counts as transparent and its weight is not shared out, so alpha
            // fades at the border. Summing premultiplied values keeps empty pixels from darkening
            // the colour.
            if (px < 0 || py < 0 || px >= width_ || py >= height_) continue;
            const float w = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
            const Color c = pixels_[static_cast<std::size_t>(py) * width_ + px];
            acc = {acc.r + c.r * w, acc.g + c.g * w, acc.b + c.b * w, acc.a + c.a * w};
        }
    if (acc.a <= 0.0f) return {0, 0, 0, 0};
    return {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a};
}

std::vector<std::uint8_t> Canvas::toRgba8() const {
    std::vector<std::uint8_t> out(pixels_.size() * 4);
    // Clamping first keeps values above 1 from wrapping round in a byte; 0.5 becomes 128.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            const Color c = at(x, y);
            std::uint8_t* o = &out[(static_cast<std::size_t>(y) * width_ + x) * 4];
            o[0] = byte(c.r);
            o[1] = byte(c.g);
            o[2] = byte(c.b);
            o[3] = byte(c.a);
        }
    return out;
}

} // namespace velkoda::bake
