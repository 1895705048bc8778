// The window draws a frame only when the picture changes: frames counted by
// the renderer (not timed) on a still menu, and on the table while the dice
// roll and once they rest.
#include "GameWindow.h"

#include <gtest/gtest.h>

namespace velkoda {
namespace {

using render::GameWindow;

TEST(FramePacing, AStillMenuDrawsAlmostNothing) {
    GameWindow w;
    ASSERT_TRUE(w.device);
    w.world->LoadSceneNow("MainScene");
    EXPECT_GT(w.Drawn(0.5), 0u); // the opening
    w.Drawn(3);                  // its animations end
    // 600 frames of a menu nobody touches: at most a few redraws.
    EXPECT_LE(w.Drawn(10), 10u);
    // A press changes the picture and is drawn at once.
    const std::uint64_t before = w.device->FramesDrawn();
    w.Tap("Play");
    w.world->Frame();
    EXPECT_GT(w.device->FramesDrawn(), before);
}

TEST(FramePacing, RollingDiceAreDrawnEveryFrameAndRestingDiceAreNot) {
    GameWindow w;
    ASSERT_TRUE(w.device);
    w.world->LoadSceneNow("Lawkal");
    w.Drawn(1);
    w.Tap("ScreenClickBtn");
    // Every physics step moves the dice and is shown: 25 steps in 0.5 s
    // (a 60 Hz frame without a step looks like the one before).
    EXPECT_GE(w.Drawn(0.5), 24u);
    w.Drawn(6); // they rest
    EXPECT_LE(w.Drawn(5), 5u);
}

} // namespace
} // namespace velkoda
