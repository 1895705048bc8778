/*
 * Turns an image file into RGBA bytes and measures colour in it, so that tests can put numbers on
 * a screenshot. Every pixel is read through Picture::At, which checks no bounds: the box
 * measurements first cut their box with Clip, and BlobAreas walks the picture's own width and
 * height. A picture that was never loaded is 0 by 0 and gives black, zero pixels and no blobs.
 */
#include "ImageCheck.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>

namespace velkoda::render {

// The last argument makes stb_image deliver four channels whatever the file holds, which is why At
// can step four bytes a pixel.
bool Picture::Load(const std::string& path) {
    int n = 0;
    unsigned char* px = stbi_load(path.c_str(), &width, &height, &n, 4);
    if (!px) return false;
    rgba.assign(px, px + static_cast<std::size_t>(width * height * 4));
    stbi_image_free(px);
    return true;
}

// The caller keeps x and y inside the picture. Rows lie one after another: at width 540, pixel (2,
// 1) starts at byte (540 + 2) * 4 = 2168.
Rgb Picture::At(int x, int y) const {
    const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    return {p[0], p[1], p[2]};
}

namespace {
// A box {-10, 5, 30, 10} becomes {0, 5, 20, 10}; one wholly outside gets no width or height, so
// the loops over it do not run.
Box Clip(const Picture& p, Box b) {
    int x0 = std::max(0, b.x), y0 = std::max(0, b.y);
    int x1 = std::min(p.width, b.x + b.w), y1 = std::min(p.height, b.y + b.h);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
} // namespace

Rgb AverageColour(const Picture& p, Box box) {
    box = Clip(p, box);
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x) {
            Rgb c = p.At(x, y);
            r += c.r, g += c.g, b += c.b, ++n;
        }
    // An empty box gives black instead of a division by zero.
    if (n == 0) return {};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

int CountPixels(const Picture& p, Box box, const PixelTest& test) {
    box = Clip(p, box);
    int n = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (test(p.At(x, y))) ++n;
    return n;
}

// Flood fill from each unlabelled passing pixel, in row order. With `erode` the areas are those of
// the shrunken blobs: a lone 10 x 10 square at erode 2 reports 6 x 6 = 36.
std::vector<int> BlobAreas(const Picture& p, const PixelTest& pixelTest, int erode) {
    std::vector<char> pass(static_cast<std::size_t>(p.width * p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            pass[static_cast<std::size_t>(y * p.width + x)] = pixelTest(p.At(x, y));
    // Outside the picture counts as failing, so erosion also eats into blobs that touch the
    // picture's edge.
    auto raw = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < p.width && y < p.height &&
               pass[static_cast<std::size_t>(y * p.width + x)];
    };
    auto in = [&](int x, int y) {
        return raw(x, y) && (erode <= 0 || (raw(x - erode, y) && raw(x + erode, y) && raw(x, y - erode) &&
                                            raw(x, y + erode)));
    };
    std::vector<int> label(static_cast<std::size_t>(p.width * p.height), 0);
    std::vector<int> areas, stack;
    for (int start = 0; start < p.width * p.height; ++start) {
        if (label[static_cast<std::size_t>(start)] || !in(start % p.width, start / p.width)) continue;
        int id = static_cast<int>(areas.size()) + 1, area = 0;
        stack.push_back(start);
        // Labelled when pushed, not when popped; otherwise a pixel reached from two neighbours
        // would be stacked and counted twice.
        label[static_cast<std::size_t>(start)] = id;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            ++area;
            int x = i % p.width, y = i / p.width;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                // Must come before the index is computed: one step past the end of a row would
                // land on the first pixel of the next.
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= p.width || ny[k] >= p.height) continue;
                int j = ny[k] * p.width + nx[k];
                if (label[static_cast<std::size_t>(j)] || !in(nx[k], ny[k])) continue;
                label[static_cast<std::size_t>(j)] = id;
                stack.push_back(j);
            }
        }
        areas.push_back(area);
    }
    return areas;
}

double Brightness(Rgb c) {
    return (c.r + c.g + c.b) / 3.0;
}

// Each colour is scaled to a sum of 1 first, so (100, 50, 50) and (200, 100, 100) are 0 apart,
// while pure red and pure green are about 1.41 apart.
double ChromaDistance(Rgb a, Rgb b) {
    auto norm = [](Rgb c, double out[3]) {
        // The tiny term keeps black from dividing by zero; black becomes (0, 0, 0), about 0.58
        // from any grey.
        double s = c.r + c.g + c.b + 1e-9;
        out[0] = c.r / s, out[1] = c.g / s, out[2] = c.b / s;
    };
    double x[3], y[3];
    norm(a, x);
    norm(b, y);
    return std::sqrt((x[0] - y[0]) * (x[0] - y[0]) + (x[1] - y[1]) * (x[1] - y[1]) +
                     (x[2] - y[2]) * (x[2] - y[2]));
}

} // namespace velkoda::render
