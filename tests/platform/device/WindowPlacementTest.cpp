// Where the game's windows go: a second game beside the first, a turned
// window kept on screen, and the slots that tell the games apart.
#include "platform/device/WindowPlacement.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace velkoda::gfx {
namespace {

bool Inside(const PixelRect& area, const PixelRect& r) {
    return r.x >= area.x && r.y >= area.y && r.x + r.w <= area.x + area.w && r.y + r.h <= area.y + area.h;
}
bool Overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

TEST(WindowPlacement, TheSecondWindowOpensBesideTheFirstWhereverThereIsRoom) {
    struct Case {
        PixelRect usable;
        bool apart; // whether two 540-wide windows fit side by side at all
    };
    const Case cases[] = {
        {{0, 0, 1920, 1050}, true},    // room on the right of the centred first window
        {{1920, 0, 1920, 1050}, true}, // a second monitor
        {{0, 0, 1280, 1024}, false},   // too narrow for two: still moved as far as fits
        {{0, 27, 2560, 1413}, true},   // a panel on top
    };
    for (const Case& c : cases) {
        PixelRect first = PlaceInSlot(c.usable, 540, 960, 0);
        PixelRect second = PlaceInSlot(c.usable, 540, 960, 1);
        EXPECT_TRUE(Inside(c.usable, first)) << c.usable.w;
        EXPECT_TRUE(Inside(c.usable, second)) << c.usable.w;
        EXPECT_NE(first.x, second.x) << c.usable.w;
        EXPECT_EQ(!Overlap(first, second), c.apart) << c.usable.w;
    }
    // With room for three, the third goes to the other side.
    PixelRect wide{0, 0, 1800, 1000};
    PixelRect a = PlaceInSlot(wide, 540, 960, 0), b = PlaceInSlot(wide, 540, 960, 1),
              c = PlaceInSlot(wide, 540, 960, 2);
    EXPECT_FALSE(Overlap(a, b) || Overlap(b, c) || Overlap(a, c));
}

TEST(WindowPlacement, ATurnedWindowIsMovedBackOnScreen) {
    const PixelRect screen{0, 0, 1280, 1024};
    // The portrait window centred, turned to landscape in place.
    EXPECT_EQ(KeepOnScreen(screen, {370, 32, 960, 540}).x, 320);
    PixelRect kept = KeepOnScreen(screen, {1000, 900, 960, 540});
    EXPECT_TRUE(Inside(screen, kept));
    PixelRect still = KeepOnScreen(screen, {100, 32, 540, 960});
    EXPECT_EQ(still.x, 100); // a window that fits stays where it is
    EXPECT_EQ(still.y, 32);
    EXPECT_EQ(KeepOnScreen(screen, {100, 100, 540, 960}).y, 64);
}

TEST(WindowSlot, EachRunningGameHoldsItsOwnSlotUntilItEnds) {
    auto dir = std::filesystem::temp_directory_path() / ("velkoda-slots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = before ? before : "";
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    {
        auto first = std::make_unique<WindowSlot>();
        WindowSlot second;
        EXPECT_EQ(first->Index(), 0);
        EXPECT_EQ(second.Index(), 1);
        first.reset(); // the first game ends
        WindowSlot third;
        EXPECT_EQ(third.Index(), 0);
    }
    if (before)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace velkoda::gfx
