// The menu's "About this version" panel in the real window: shown every
// time it is opened in one visit, and gone again when closed.
#include "GameWindow.h"
#include "ImageCheck.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velkoda {
namespace {

using render::GameWindow;
using render::Picture;
using render::Rgb;

// How dark the panel's middle is: the card is near black, the menu behind
// it is lighter.
double MiddleBrightness(GameWindow& w, const std::string& name) {
    const Picture p = render::Shoot(*w.device, name);
    // The card (492 x 360, in the middle of the screen): a patch near its
    // top-left corner, clear of its text.
    const float k = static_cast<float>(p.width) / w.world->CanvasWidth();
    const float x = w.world->CanvasWidth() / 2 - 226, y = w.world->CanvasHeight() / 2 - 160;
    return render::Brightness(
        render::AverageColour(p, {static_cast<int>(x * k), static_cast<int>(y * k), 30, 30}));
}

TEST(MenuPanel, AboutThisVersionShowsEveryTimeItOpens) {
    GameWindow w;
    ASSERT_TRUE(w.device);
    w.world->LoadSceneNow("MainScene");
    w.world->Advance(3);
    const double closed = MiddleBrightness(w, "about-closed");
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE("opening " + std::to_string(visit));
        w.Tap("CheckUpdate");
        w.world->Advance(0.5);
        const double open = MiddleBrightness(w, "about-open-" + std::to_string(visit));
        EXPECT_LT(open, closed * 0.7) << "the dark card is on screen";
        EXPECT_FALSE(w.world->Find("Play")) << "the panel stands in for Play while open";
        w.Tap("CloseUpdate");
        w.world->Advance(0.5);
        EXPECT_TRUE(w.world->Find("Play")) << "Play is back";
    }
}

Picture Shot(GameWindow& w, const std::string& name) {
    return render::Shoot(*w.device, name);
}

double MeanDifference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i)
        sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / static_cast<double>(a.rgba.size());
}

TEST(MenuPanel, AboutPanelOpenedAgainLooksAsTheFirstTime) {
    GameWindow w;
    ASSERT_TRUE(w.device);
    w.world->LoadSceneNow("MainScene");
    w.world->Advance(1.0);
    w.Tap("CheckUpdate");
    w.world->Advance(0.5);
    Picture first = Shot(w, "about-first");
    w.Tap("CloseUpdate");
    w.world->Advance(0.5);
    w.Tap("CheckUpdate");
    w.world->Advance(0.5);
    Picture again = Shot(w, "about-again");

    // The store button is the panel's one primary-coloured control.
    Rect r = w.world->Find("UpdateApp")->GetComponent<UiRect>()->ScreenRect();
    const float scale = static_cast<float>(again.width) / static_cast<float>(w.device->ScreenWidth());
    render::Box store{static_cast<int>(r.x * scale) + 20, static_cast<int>(r.y * scale) + 10,
                      static_cast<int>(r.w * scale) - 40, static_cast<int>(r.h * scale) - 20};
    auto primary = [](Rgb c) { return c.r > 200 && c.g > 130 && c.g < 190 && c.b < 90; };
    const int area = store.w * store.h;
    EXPECT_GT(render::CountPixels(first, store, primary), area / 2);
    EXPECT_GT(render::CountPixels(again, store, primary), area / 2) << "the reopened panel is not drawn";
    EXPECT_LT(MeanDifference(first, again), 1.0);
}

} // namespace
} // namespace velkoda
