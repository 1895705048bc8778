// The window opens on the splash: its very first frame shows the backdrop
// and the logo at full strength, while the scenes after it still fade in.
#include "GameWindow.h"
#include "ImageCheck.h"

#include <gtest/gtest.h>

namespace velkoda {
namespace {

using render::GameWindow;
using render::Picture;
using render::Rgb;

Picture Shot(GameWindow& w, const std::string& name) {
    return render::Shoot(*w.device, name);
}

TEST(SplashFrame, TheFirstFrameShowsTheSplashAndLaterScenesFadeIn) {
    GameWindow w;
    ASSERT_TRUE(w.device) << "no window (run under xvfb-run)";
    w.world->LoadSceneNow(scene::kSplash);
    w.world->Frame(); // the first frame, drawn to the window
    ASSERT_EQ(w.device->FramesDrawn(), 1u);
    const Picture first = Shot(w, "splash-first-frame");
    const Rgb backdrop{34, 26, 22};
    const Rgb top = render::AverageColour(first, {0, 0, 540, 200});
    EXPECT_LT(std::abs(top.r - backdrop.r) + std::abs(top.g - backdrop.g) + std::abs(top.b - backdrop.b), 12)
        << top.r << "," << top.g << "," << top.b;
    auto orange = [](Rgb c) { return c.r > 200 && c.g > 110 && c.g < 210 && c.b < 110; };
    EXPECT_GT(render::CountPixels(first, {30, 283, 480, 240}, orange), 3000) << "the logo";

    // The next scene starts from black.
    w.world->LoadSceneNow("MainScene");
    w.world->Frame();
    const Picture menu = Shot(w, "menu-first-frame");
    EXPECT_LT(render::Brightness(render::AverageColour(menu, {0, 0, 540, 960})), 10);
}

} // namespace
} // namespace velkoda
