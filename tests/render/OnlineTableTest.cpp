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

// Wraps the shared window fixture at the default window height and adds the two steps each test
// repeats: take a named screenshot, then find where a scene object lies in it.
struct TableWindow : render::OnlineTableWindow {
    explicit TableWindow(int player) : OnlineTableWindow(player, WindowOptions{}.height) {}
    Picture Shot(const std::string& name) { return render::Shoot(*device, name); }
    // Layout rectangles are in the device's screen units, so they are scaled by picture width over
    // screen width. With a 1080 pixel picture of a 540 wide screen k is 2, and x = 30 becomes 60.
    // An unknown name gives an all-zero box, which makes area-based thresholds 0.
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
        // The banner must be up at 0.5 and gone 2.0 later, so both checks depend on how long it
        // stays.
        t.world->Advance(0.5, 0.1);
        ASSERT_NE(t.world->Find("TurnBanner"), nullptr) << player;
        EXPECT_EQ(t.world->Find("TurnBannerText")->GetComponent<Label>()->text,
                  player == 1 ? "Your turn" : "Zovu's turn");
        const std::string name = "online-turn-p" + std::to_string(player);
        Picture with = t.Shot(name);
        // Measured while the banner exists and kept for the later shot, since PixelsOf has nothing
        // to measure once the object is gone.
        render::Box banner = t.PixelsOf("TurnBanner", with);
        const int text = render::CountPixels(with, banner, Bright);
        // The bar scales with the banner: a 400 by 80 box needs more than 800 bright pixels.
        EXPECT_GT(text, banner.w * banner.h / 40) << "the banner's words are on screen";
        t.world->Advance(2.0, 0.1);
        EXPECT_EQ(t.world->Find("TurnBanner"), nullptr);
        Picture without = t.Shot(name + "-later");
        // Compared with the first count rather than with zero, because the scene behind may have
        // bright pixels of its own. If 1000 were counted before, at most 249 may remain.
        EXPECT_LT(render::CountPixels(without, banner, Bright), text / 4) << "the banner has gone";
    }
}

// What each player reads, on screen: the thrower waits for the friend's
// symbol by name, the chooser is told what to do; the creator's card is on
// the left on both phones and the own card says "you"; the back control
// asks before the room closes.
TEST(RenderOnline, TheTextsSayWhoDoesWhatAndLeavingAsksFirst) {
    auto light = [](Rgb c) { return render::Brightness(c) > 170; };
    for (int player : {1, 2}) {
        SCOPED_TRACE("player " + std::to_string(player));
        TableWindow t(player);
        ASSERT_TRUE(t.device);
        t.world->Advance(3.0, 0.25); // past the "Matched" card
        // Two names for each status line: the label holds the wording, the box around it is where
        // the pixels are counted. Together they show that the text is right and that it was drawn.
        const char* status = player == 1 ? "WaitingforOpponentOption" : "OpponentTurn";
        const char* statusText = player == 1 ? "WaitingText" : "OpponentTurnText";
        EXPECT_EQ(t.world->Find(statusText)->GetComponent<Label>()->text,
                  player == 1 ? "Waiting for Rure to pick a symbol" : "Zovu throws");
        if (player == 2) {
            EXPECT_EQ(t.world->Find("ChoiceTitle")->GetComponent<Label>()->text,
                      "Pick a symbol for Zovu, then Ready");
        }
        Picture shot = t.Shot("online-texts-p" + std::to_string(player));
        const render::Box line = t.PixelsOf(status, shot);
        EXPECT_GT(render::CountPixels(shot, line, light), line.w * line.h / 60) << "the status line's words";
        const render::Box me = t.PixelsOf("MeCard", shot), other = t.PixelsOf("OpponentCard", shot);
        // Compares two truths, so it tests both seats: player 1's own card must be left of the
        // other, player 2's must not be.
        EXPECT_EQ(me.x < other.x, player == 1) << "the creator's card on the left";
        const render::Box tag = t.PixelsOf("MeTagBox", shot);
        EXPECT_GT(render::CountPixels(shot, tag, light), 20) << "\"you\" on the own card";

        // Tap takes the layout's own units, so the rectangle is used directly and not through
        // PixelsOf.
        Rect back = t.world->Find("BackButton")->GetComponent<UiRect>()->ScreenRect();
        t.world->Tap(back.CenterX(), back.CenterY());
        // Gives the question time to appear before the shot; the test stops there and never taps
        // Leave.
        t.world->Advance(0.3, 0.1);
        Picture asked = t.Shot("online-leave-p" + std::to_string(player));
        const render::Box title = t.PixelsOf("LeaveTitleBox", asked);
        EXPECT_GT(render::CountPixels(asked, title, light), title.w * title.h / 30) << "\"Leave the game?\"";
        const render::Box leave = t.PixelsOf("LeaveRoom", asked);
        auto red = [](Rgb c) { return c.r > 150 && c.g < 80 && c.b < 80; };
        EXPECT_GT(render::CountPixels(asked, leave, red), leave.w * leave.h / 3) << "the Leave control";
    }
}

TEST(RenderOnline, TheSymbolsLookReadyToBePickedAndThePickedOneStandsOut) {
    TableWindow t(2); // the chooser
    ASSERT_TRUE(t.device);
    // Goes past the opening card, as in the test above, so the symbols are in view.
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
        // The boxes are read after the tap but serve both pictures, which holds only while picking
        // a symbol neither moves nor resizes its tile.
        render::Box b = t.PixelsOf("Symbol " + std::to_string(i), before);
        // The tile's corner band, outside the picture: light while it can be picked.
        render::Box edge{b.x + b.w / 4, b.y + 2, b.w / 2, 4};
        // For a tile 120 wide the band is 60 by 4, or 240 pixels, and more than 180 must be light.
        EXPECT_GT(render::CountPixels(before, edge, light), edge.w * edge.h * 3 / 4) << "symbol " << i;
        const bool picked = i == 3;
        // An equality, so the accent must fill symbol 3's band and must not fill that of any other
        // symbol.
        EXPECT_EQ(render::CountPixels(after, edge, accent) > edge.w * edge.h * 3 / 4, picked)
            << "symbol " << i;
    }
}

} // namespace
} // namespace velkoda
