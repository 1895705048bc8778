// Checks the screenshots of window-tour.vks, a run of the real game in its
// window: what each screen must show, at the places the scenes put it.
// Usage: velkoda_tour_check DIR (the folder the script wrote its PNGs to).
#include "ImageCheck.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace velkoda::render;

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

Picture Open(const std::string& dir, const char* name) {
    Picture p;
    Check(p.Load(dir + "/" + name), std::string("screenshot ") + name + " exists");
    if (p.width == 0) std::exit(1);
    Check(p.width == 540 && p.height == 960, std::string(name) + " is 540x960");
    return p;
}

bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkoda_tour_check DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Rgb backdrop{34, 26, 22};
    auto light = [](Rgb c) { return c.r > 200 && c.g > 190 && c.b > 170; };

    Picture splash = Open(dir, "splash.png");
    Check(Near(AverageColour(splash, {0, 0, 540, 200}), backdrop, 6), "splash: the backdrop colour");
    auto orange = [](Rgb c) { return c.r > 200 && c.g > 110 && c.g < 210 && c.b < 110; };
    Check(CountPixels(splash, {30, 283, 480, 240}, orange) > 3000, "splash: the logo in the middle");

    Picture account = Open(dir, "account.png");
    Check(CountPixels(account, {24, 85, 492, 70}, light) > 500, "account: the heading");
    Check(Brightness(AverageColour(account, {28, 310, 30, 60})) < Brightness(backdrop) - 8,
          "account: the gender panel's dark card");

    Picture empty = Open(dir, "name-empty.png");
    Picture named = Open(dir, "name.png");
    // The typed name is nearly black; the placeholder a lighter brown.
    auto ink = [](Rgb c) { return c.r < 70 && c.g < 60 && c.b < 60; };
    auto text = [](Rgb c) { return c.r > 120 && c.g > 110 && c.b > 100; };
    const Box field{78, 490, 300, 56}; // inside the rounded corners, left of the count
    Check(CountPixels(named, field, ink) > 150, "name panel: the typed name in the field");
    Check(CountPixels(empty, field, ink) < 20, "name panel: only the placeholder before typing");
    Check(CountPixels(named, {400, 500, 70, 36}, ink) > 30, "name panel: the count at the field's end");
    Check(CountPixels(named, {24, 413, 492, 50}, light) > 300, "name panel: the question above the field");
    // The rule in full: two lines under the field, not one cut short.
    Check(CountPixels(named, {40, 597, 460, 24}, text) > 200 &&
              CountPixels(named, {40, 623, 460, 24}, text) > 200,
          "name panel: the whole rule under the field");

    // The top view after the throw: six dice-sized ivory blobs of about one
    // size (the scene decides the size; the in-process table test checks
    // each die's face against the game's reading).
    Picture top = Open(dir, "table-top.png");
    // The bright, warm middle of a face: the darker rim of each face keeps
    // dice that touch apart, the warmth tells ivory from plain white.
    auto ivory = [](Rgb c) {
        return c.r > 200 && c.g > 190 && c.b > 160 && c.r + c.g + c.b > 620 && c.r - c.b > 25;
    };
    std::vector<int> areas;
    for (int a : BlobAreas(top, ivory, 4))
        if (a > 2000 && a < 40000) areas.push_back(a);
    std::sort(areas.begin(), areas.end());
    int best = 0;
    for (std::size_t i = 0; i < areas.size(); ++i) {
        int n = 0;
        for (int a : areas)
            n += a >= areas[i] && a <= areas[i] * 1.6 ? 1 : 0;
        best = std::max(best, n);
    }
    Check(best >= 6, "table top view: six dice-sized blobs (" + std::to_string(best) + ")");
    Picture throwing = Open(dir, "table-throw.png");
    Check(CountPixels(throwing, {0, 0, 540, 960}, ivory) > 5000, "table: dice on screen mid-throw");
    return failures ? 1 : 0;
}
