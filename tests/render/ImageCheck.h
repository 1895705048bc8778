#pragma once
// Looks at screenshots: average colours, pixel counts and blobs of pixels
// that pass a test, so the render checks say what must be on screen rather
// than "not blank".
#include <functional>
#include <string>
#include <vector>

namespace velkoda::render {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    bool Load(const std::string& path);
    Rgb At(int x, int y) const;
};

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

using PixelTest = std::function<bool(Rgb)>;

Rgb AverageColour(const Picture& p, Box box);
int CountPixels(const Picture& p, Box box, const PixelTest& test);
// Areas (in pixels) of the 4-connected blobs of passing pixels. With
// `erode` > 0 a pixel counts only when the pixels that far left, right, above
// and below pass too, so blobs that barely touch come apart.
std::vector<int> BlobAreas(const Picture& p, const PixelTest& test, int erode = 0);
// Colour distance ignoring brightness (chromaticity), 0..~1.4.
double ChromaDistance(Rgb a, Rgb b);
double Brightness(Rgb c);

} // namespace velkoda::render
