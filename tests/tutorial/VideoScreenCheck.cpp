// Checks the screenshots of video-window.vks: the window turned to
// landscape, the clip's table filling it, and the picture moving on.
// Usage: velkoda_video_screen_check DIR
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: velkoda_video_screen_check DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    Picture early, later;
    Check(early.Load(dir + "/video-early.png"), "screenshot video-early.png exists");
    Check(later.Load(dir + "/video-later.png"), "screenshot video-later.png exists");
    if (early.width == 0 || later.width == 0) return 1;

    Check(early.width > early.height, "the window is in landscape (" + std::to_string(early.width) + "x" +
                                          std::to_string(early.height) + ")");
    const int w = early.width, h = early.height;
    // The clip's cloth is green; it covers much of the middle of the screen.
    auto cloth = [](Rgb c) { return c.g > c.r + 25 && c.g > c.b + 10 && c.g > 60; };
    const Box middle{w / 4, h / 4, w / 2, h / 2};
    const int area = middle.w * middle.h;
    Check(CountPixels(early, middle, cloth) > area / 5, "the clip's table fills the middle");
    // The ivory dice stand on it.
    auto ivory = [](Rgb c) { return c.r > 200 && c.g > 190 && c.b > 160; };
    Check(CountPixels(early, {0, 0, w, h}, ivory) > w * h / 100, "the dice are on the table");
    // Two seconds later the clip shows another moment: the dice were thrown.
    int changed = 0;
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4) {
            Rgb a = early.At(x, y), b = later.At(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 60) ++changed;
        }
    Check(changed > (w / 4) * (h / 4) / 20, "the picture moves on while the clip plays");
    std::printf("%s\n", failures ? "video screen check FAILED" : "video screen check passed");
    return failures ? 1 : 0;
}
