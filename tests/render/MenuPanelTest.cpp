// The menu's "About this version" panel in the real window: shown every
// time it is opened in one visit, and gone again when closed.
#include "GameWindow.h"
#include "ImageCheck.h"

#include <gtest/gtest.h>

namespace velkoda {
namespace {

using render::GameWindow;

// How dark the panel's middle is: the card is near black, the menu behind
// it is lighter.
double MiddleBrightness(GameWindow& w, const std::string& name) {
    const std::string path = std::string(VELKODA_RENDER_OUT) + "/" + name + ".png";
    EXPECT_TRUE(w.device->Screenshot(path));
    render::Picture p;
    EXPECT_TRUE(p.Load(path)) << path;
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

} // namespace
} // namespace velkoda
