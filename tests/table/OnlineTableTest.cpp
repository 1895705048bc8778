// The online fields of the throw controller: turn controls, the red screen
// and the recorded throw's number.
#include "common/ObjectContainer.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "settings/ThemeManager.h"
#include "table/ButtonHandler.h"
#include "table/QuiltoOnlineMethodAdjuster.h"

#include <gtest/gtest.h>

using namespace velkoda;

namespace {

struct OnlineTable {
    ManualClock clock;
    World world{[this] {
        WorldOptions o;
        o.clock = &clock;
        o.seed = 5;
        return o;
    }()};
    ButtonHandler* bh = nullptr;
    GameObject *waiting, *play, *indicator, *red, *parent, *choice;
    Button* screen = nullptr;
    Animator* anim = nullptr;
    ThemeManager* theme = nullptr;

    explicit OnlineTable(int type) {
        auto& rec = world.CreateObject("ObjectContainer");
        auto& oc = rec.AddComponent<ObjectContainer>();
        oc.MyType = "Anline";
        oc.Type = type;
        auto& o = world.CreateObject("GameManager");
        bh = &o.AddComponent<ButtonHandler>();
        theme = &o.AddComponent<ThemeManager>();
        waiting = &world.CreateObject("Waiting");
        play = &world.CreateObject("PlayBtn");
        indicator = &world.CreateObject("OpponentTurn");
        red = &world.CreateObject("Red", indicator);
        red->SetActive(false);
        parent = &world.CreateObject("QuiltoParent");
        anim = &parent->AddComponent<Animator>();
        choice = &world.CreateObject("ClientChoice");
        choice->SetActive(false);
        auto& adjuster = world.CreateObject("Adjuster").AddComponent<QuiltoOnlineMethodAdjuster>();
        adjuster.ClientQuiltoButtonOption = choice;
        screen = &world.CreateObject("ScreenClickBtn").AddComponent<Button>();
        bh->ScreenClickBtn = screen;
        bh->WaitingforOpponentOption = waiting;
        bh->PlayBtn = &play->AddComponent<Image>();
        bh->AnimatorRedOpponentScreen = red;
        bh->QuiltoParent = parent;
        bh->themeManager = theme;
        bh->quiltoOnlineMethodAdjuster = &adjuster;
        for (std::size_t i = 0; i < 6; ++i) {
            bh->QuiltoDice[i] = &world.CreateObject("Quilto" + std::to_string(i));
            bh->ThrowPosition[i] = &world.CreateObject("Launch" + std::to_string(i));
            bh->ThrowPosition[i]->GetTransform().SetPosition({static_cast<float>(i), 1.5f, 0});
        }
        world.Frame();
    }
};

} // namespace

TEST(OnlineTable, TheCreatorWaitsForTheChoiceAndTheJoinerSeesNothingToPress) {
    OnlineTable creator(1);
    EXPECT_EQ(creator.bh->MyState, 1);
    EXPECT_TRUE(creator.waiting->ActiveSelf());
    EXPECT_TRUE(creator.play->ActiveSelf());
    EXPECT_FALSE(creator.screen->interactable) << "shown, but the screen does not react yet";
    EXPECT_FALSE(creator.parent->ActiveSelf()) << "the recorded throw is hidden until the first throw";
    EXPECT_EQ(creator.theme->OnlineOrOffline, 1);
    EXPECT_EQ(creator.bh->QuiltoDice[3]->GetTransform().Position(), Vec3(3, 1.5f, 0));
    EXPECT_TRUE(creator.bh->StateGetter());
    creator.bh->PlayButton(1);
    EXPECT_FALSE(creator.waiting->ActiveSelf());
    EXPECT_TRUE(creator.screen->interactable);
    creator.bh->PlayButton(0);
    EXPECT_FALSE(creator.screen->interactable);
    EXPECT_FALSE(creator.play->ActiveSelf());

    OnlineTable joiner(2);
    EXPECT_EQ(joiner.bh->MyState, 2);
    EXPECT_FALSE(joiner.waiting->ActiveSelf());
    EXPECT_FALSE(joiner.play->ActiveSelf());
    EXPECT_FALSE(joiner.bh->StateGetter());
    joiner.bh->CheckButtonState();
    EXPECT_TRUE(joiner.indicator->ActiveSelf());
}

TEST(OnlineTable, AThrowPlaysTheRecordedNumberForSixSecondsThenHandsTheTurnOver) {
    struct Case {
        int number, charming;
    };
    for (Case c : {Case{51, 51}, Case{99, 99}, Case{100, 0}, Case{151, 51}}) {
        OnlineTable t(1);
        t.bh->number = c.number;
        t.bh->ButtonClicked();
        EXPECT_TRUE(t.parent->ActiveSelf());
        EXPECT_EQ(t.anim->GetInteger("Charming"), c.charming) << c.number;
        EXPECT_EQ(t.bh->QuiltoDice[0]->Parent(), t.parent);
        EXPECT_EQ(t.world.Find("Dice 1"), nullptr) << "no dice are made online";
    }
    OnlineTable t(1);
    t.bh->OnlineAdmin = 2; // the throw passes the turn to the joiner
    t.bh->ButtonClicked();
    EXPECT_EQ(t.bh->Performer(), 0);
    t.world.Advance(3.0);
    t.bh->ButtonClicked(); // after the guard, inside the 6 s: the wait starts again
    t.world.Advance(5.0);
    EXPECT_EQ(t.bh->Performer(), 0) << "6 s after the latest throw, not the first";
    EXPECT_FALSE(t.bh->StateGetter());
    t.world.Advance(1.1);
    EXPECT_EQ(t.bh->Performer(), 1);
    EXPECT_TRUE(t.choice->ActiveSelf()) << "the next throw is the opponent's: choose a symbol";
    EXPECT_TRUE(t.indicator->ActiveSelf());
    EXPECT_FALSE(t.play->ActiveSelf());
}

TEST(OnlineTable, TheRedScreenStaysOneSecondAfterTheLastCall) {
    OnlineTable t(2);
    t.bh->ShowRedScreen();
    EXPECT_TRUE(t.red->ActiveSelf());
    t.world.Advance(0.6);
    t.bh->ShowRedScreen();
    t.world.Advance(0.8);
    EXPECT_TRUE(t.red->ActiveSelf());
    t.world.Advance(0.3);
    EXPECT_FALSE(t.red->ActiveSelf());
}
