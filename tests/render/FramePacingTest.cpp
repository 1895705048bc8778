// The window draws a frame only when the picture changes: frames counted by
// the renderer (not timed) on a still menu, and on the table while the dice
// roll and once they rest.
#include "platform/device/WindowDevice.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velkoda {
namespace {

struct GameWindow {
    std::unique_ptr<Device> device;
    ManualClock clock;
    std::unique_ptr<World> world;
    GameContext context;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "velkoda-frame-pacing";

    GameWindow() {
        WindowOptions o;
        o.assetDir = VELKODA_ASSET_DIR;
        o.vsync = false;
        device = CreateWindowDevice(o);
        if (!device) return;
        std::filesystem::remove_all(dir);
        world = std::make_unique<World>(
            WorldOptions{.clock = &clock, .device = device.get(), .dataDir = dir.string(), .seed = 5});
        RegisterScenes(*world, context);
        world->Prefs().SetString("ACInfo", "F,2,Rure");
    }
    ~GameWindow() {
        world.reset();
        std::filesystem::remove_all(dir);
    }
    // Frames drawn while `seconds` of game time pass at 60 frames a second.
    std::uint64_t Drawn(double seconds) {
        const std::uint64_t before = device->FramesDrawn();
        world->Advance(seconds);
        return device->FramesDrawn() - before;
    }
    void Tap(const char* name) {
        GameObject* o = world->Find(name);
        ASSERT_NE(o, nullptr) << name;
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        world->Tap(r.CenterX(), r.CenterY());
    }
};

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
