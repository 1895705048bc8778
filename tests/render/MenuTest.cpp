// The real menu in the window: panels that open more than once look the
// same every time.
#include "ImageCheck.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace velkoda {
namespace {

using render::Picture;
using render::Rgb;

struct MenuWindow {
    std::unique_ptr<Device> device;
    ManualClock clock;
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "velkoda-render-menu";
    std::unique_ptr<World> world;
    GameContext context;

    // Without a window it stops early and leaves world null, so a test asserts device before it
    // uses anything else.
    MenuWindow() {
        WindowOptions o;
        o.assetDir = VELKODA_ASSET_DIR;
        o.vsync = false;
        device = CreateWindowDevice(o);
        if (!device) return;
        std::filesystem::create_directories(dir);
        world = std::make_unique<World>(
            WorldOptions{.clock = &clock, .device = device.get(), .dataDir = dir.string(), .seed = 1});
        RegisterScenes(*world, context);
        world->Prefs().SetString("ACInfo", "F,2,Zovu");
        world->LoadSceneNow("MainScene");
        world->Advance(1.0);
    }
    // The world goes first, while the device, the clock and the context it was set up with still
    // exist, and before its data folder is deleted.
    ~MenuWindow() {
        world.reset();
        std::filesystem::remove_all(dir);
    }
    // Taps the middle of the control, then lets half a second of game time pass so the next shot
    // shows the result. A missing name fails the test but returns only from this method.
    void Tap(const std::string& name) {
        GameObject* o = world->Find(name);
        ASSERT_NE(o, nullptr) << name;
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        world->Tap(r.CenterX(), r.CenterY());
        world->Advance(0.5);
    }
    Picture Shot(const std::string& name) {
        std::string path = std::string(VELKODA_RENDER_OUT) + "/" + name + ".png";
        EXPECT_TRUE(device->Screenshot(path));
        Picture p;
        EXPECT_TRUE(p.Load(path)) << path;
        return p;
    }
};

// Mean over all bytes, alpha included. If a tenth of the pixels are off by 50 in red, green and
// blue, the result is 0.1 * 50 * 3 / 4 = 3.75. Different sizes give 255, the largest difference
// there can be.
double MeanDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / static_cast<double>(a.rgba.size());
}

TEST(RenderMenu, AboutPanelOpenedAgainLooksAsTheFirstTime) {
    MenuWindow m;
    ASSERT_TRUE(m.device);
    m.Tap("CheckUpdate");
    Picture first = m.Shot("about-first");
    m.Tap("CloseUpdate");
    m.Tap("CheckUpdate");
    Picture again = m.Shot("about-again");

    // The store button is the panel's one primary-coloured control.
    Rect r = m.world->Find("UpdateApp")->GetComponent<UiRect>()->ScreenRect();
    const float scale = static_cast<float>(again.width) / static_cast<float>(m.device->ScreenWidth());
    // Inset to stay clear of the button's border: 200 x 60 pixels shrink to 160 x 40. It is
    // measured on the second opening and used for both pictures, so the button must come back in
    // the same place.
    render::Box store{static_cast<int>(r.x * scale) + 20, static_cast<int>(r.y * scale) + 10,
                      static_cast<int>(r.w * scale) - 40, static_cast<int>(r.h * scale) - 20};
    auto primary = [](Rgb c) { return c.r > 200 && c.g > 130 && c.g < 190 && c.b < 90; };
    const int area = store.w * store.h;
    // More than half, not all, since the button's label covers some of the colour. These counts
    // are needed beside the comparison below, which two pictures both lacking the panel would also
    // pass.
    EXPECT_GT(render::CountPixels(first, store, primary), area / 2);
    EXPECT_GT(render::CountPixels(again, store, primary), area / 2) << "the reopened panel is not drawn";
    EXPECT_LT(MeanDifference(first, again), 1.0);
}

} // namespace
} // namespace velkoda
