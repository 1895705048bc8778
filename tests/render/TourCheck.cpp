// Checks the screenshots of window-tour.vks, a run of the real game in its
// window: what each screen must show, at the places the scenes put it.
// Usage: velkoda_tour_check DIR (the folder the script wrote its PNGs to).
#include "ImageCheck.h"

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
    auto dark = [](Rgb c) { return c.r < 110 && c.g < 100 && c.b < 100; };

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
    const Box field{80, 556, 380, 68}; // inside the rounded corners
    Check(CountPixels(named, field, dark) > 150, "name panel: the typed name in the field");
    Check(CountPixels(empty, field, dark) < 20, "name panel: only the light placeholder before typing");
    Check(CountPixels(named, {24, 480, 492, 60}, light) > 300, "name panel: the question above the field");
    return failures ? 1 : 0;
}
