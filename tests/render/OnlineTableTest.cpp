// The online table in the window, as each of the two players sees it when
// the room starts: whose turn it is, for a moment, and the symbol choice.
#include "GameWindow.h"
#include "ImageCheck.h"
#include "OnlineTableWindow.h"
#include "common/CrossSceneRecord.h"
#include "platform/device/WindowDevice.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "protocol/RecordReaders.h"
#include "scenes/Scenes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velkoda {
namespace {

using render::Picture;
using render::Rgb;

struct TableWindow : render::OnlineTableWindow {
    explicit TableWindow(int player) : OnlineTableWindow(player, WindowOptions{}.height) {}
    Picture Shot(const std::string& name) { return render::Shoot(*device, name); }
    render::Box PixelsOf(const std::string& name, const Picture& p) {
        GameObject* o = world->Find(name);
        if (!o) return {};
        Rect r = o->GetComponent<UiRect>()->ScreenRect();
        const float k = static_cast<float>(p.width) / static_cast<float>(device->ScreenWidth());
        return {static_cast<int>(r.x * k), static_cast<int>(r.y * k), static_cast<int>(r.w * k),
                static_cast<int>(r.h * k)};
    }
};

bool Bright(Rgb c) {
    return render::Brightness(c) > 200;
}

TEST(RenderOnline, EachPlayerSeesWhoseTurnItIsAndTheBannerGoes) {
    for (int player : {1, 2}) {
        TableWindow t(player);
        ASSERT_TRUE(t.device);
        t.world->Advance(0.5, 0.1);
        ASSERT_NE(t.world->Find("TurnBanner"), nullptr) << player;
        EXPECT_EQ(t.world->Find("TurnBannerText")->GetComponent<Label>()->text,
                  player == 1 ? "Your turn" : "Zovu's turn");
        const std::string name = "online-turn-p" + std::to_string(player);
        Picture with = t.Shot(name);
        render::Box banner = t.PixelsOf("TurnBanner", with);
        const int text = render::CountPixels(with, banner, Bright);
        EXPECT_GT(text, banner.w * banner.h / 40) << "the banner's words are on screen";
        t.world->Advance(2.0, 0.1);
        EXPECT_EQ(t.world->Find("TurnBanner"), nullptr);
        Picture without = t.Shot(name + "-later");
        EXPECT_LT(render::CountPixels(without, banner, Bright), text / 4) << "the banner has gone";
    }
}

TEST(RenderOnline, TheSymbolsLookReadyToBePickedAndThePickedOneStandsOut) {
    TableWindow t(2); // the chooser
    ASSERT_TRUE(t.device);
    t.world->Advance(3.0, 0.25);
    Picture before = t.Shot("online-symbols");
    GameObject* three = t.world->Find("Symbol 3");
    ASSERT_NE(three, nullptr);
    Rect r = three->GetComponent<UiRect>()->ScreenRect();
    t.world->Tap(r.CenterX(), r.CenterY());
    t.world->Advance(0.2);
    Picture after = t.Shot("online-symbols-picked");
    auto light = [](Rgb c) { return render::Brightness(c) > 190; };
    auto accent = [](Rgb c) { return c.r > 200 && c.g > 130 && c.g < 190 && c.b < 90; };
    for (int i = 1; i <= 6; ++i) {
        render::Box b = t.PixelsOf("Symbol " + std::to_string(i), before);
        // The tile's corner band, outside the picture: light while it can be picked.
        render::Box edge{b.x + b.w / 4, b.y + 2, b.w / 2, 4};
        EXPECT_GT(render::CountPixels(before, edge, light), edge.w * edge.h * 3 / 4) << "symbol " << i;
        const bool picked = i == 3;
        EXPECT_EQ(render::CountPixels(after, edge, accent) > edge.w * edge.h * 3 / 4, picked)
            << "symbol " << i;
    }
}

} // namespace
} // namespace velkoda
