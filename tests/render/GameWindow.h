#pragma once
// The real game in a real window (Xvfb), on the manual clock, with its own
// data folder and a stored profile.
#include "ImageCheck.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velkoda::render {

// Saves the window as name.png in the render output folder and reads it back
// (an empty picture, and a failed check, when either step fails).
inline Picture Shoot(Device& device, const std::string& name) {
    const std::string path = std::string(VELKODA_RENDER_OUT) + "/" + name + ".png";
    Picture p;
    EXPECT_TRUE(device.Screenshot(path)) << path;
    EXPECT_TRUE(p.Load(path)) << path;
    return p;
}

struct GameWindow {
    std::unique_ptr<Device> device;
    ManualClock clock;
    std::unique_ptr<World> world;
    GameContext context;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "velkoda-game-window";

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

} // namespace velkoda::render
