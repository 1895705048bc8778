// The online fields of the throw controller: turn controls, the red screen
// and the recorded throw's number.
#include "common/CrossSceneRecord.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Ui.h"
#include "platform/engine/World.h"
#include "settings/TableSettingsPanel.h"
#include "table/OnlineSymbolDisplays.h"
#include "table/RecordedThrows.h"
#include "table/TableLayout.h"
#include "table/ThrowController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace velkoda;

namespace {

// Builds a small world by hand, without loading a scene, to check how the throw controller behaves
// in online mode. The constructor puts the player's number into a record object, creates the
// screen objects, wires them into the controller and runs one frame. The tests then call the
// controller directly, move the manual clock forward and read back which objects are active, which
// animator value was set and where the dice are. Time passes just when a test advances it, so the
// timed tests can check either side of a deadline.
struct OnlineTable {
    // Must stay declared above `world`: members are built in declaration order, and the world's
    // options take this clock's address. It also outlives the world on destruction.
    ManualClock clock;
    World world{[this] {
        WorldOptions o;
        o.clock = &clock;
        o.seed = 5;
        return o;
    }()};
    ThrowController* bh = nullptr;
    // Left without initial values; the constructor assigns all six before a test can read them.
    GameObject *waiting, *play, *indicator, *red, *parent, *choice;
    Button* screen = nullptr;
    Animator* anim = nullptr;
    TableSettingsPanel* theme = nullptr;

    // With `tilted`, the table's own launch points; else points in a row.
    explicit OnlineTable(int type, bool tilted = false) {
        auto& rec = world.CreateObject("ObjectContainer");
        auto& oc = rec.AddComponent<CrossSceneRecord>();
        oc.mode = "Anline";
        // The type ends up as the controller's `myPlayer`: 1 is the creator of the table, 2 the
        // joiner.
        oc.playerNumber = type;
        auto& o = world.CreateObject("GameManager");
        bh = &o.AddComponent<ThrowController>();
        theme = &o.AddComponent<TableSettingsPanel>();
        waiting = &world.CreateObject("Waiting");
        play = &world.CreateObject("PlayBtn");
        indicator = &world.CreateObject("OpponentTurn");
        // A child of the indicator with its own active flag, so the indicator can be shown while
        // the red screen is off.
        red = &world.CreateObject("Red", indicator);
        red->SetActive(false);
        parent = &world.CreateObject("QuiltoParent");
        anim = &parent->AddComponent<Animator>();
        choice = &world.CreateObject("ClientChoice");
        choice->SetActive(false);
        auto& adjuster = world.CreateObject("Adjuster").AddComponent<OnlineSymbolDisplays>();
        adjuster.symbolChoice = choice;
        screen = &world.CreateObject("ScreenClickBtn").AddComponent<Button>();
        bh->tableTapControl = screen;
        bh->waitingForSymbol = waiting;
        bh->throwControl = &play->AddComponent<Image>();
        bh->opponentTurnScreen = red;
        bh->recordedDiceParent = parent;
        bh->settingsPanel = theme;
        bh->symbolDisplays = &adjuster;
        for (std::size_t i = 0; i < 6; ++i) {
            bh->sceneDice[i] = &world.CreateObject("Quilto" + std::to_string(i));
            bh->launchPoints[i] = &world.CreateObject("Launch" + std::to_string(i));
            // Without `tilted`, point i stands at (i, 1.5, 0), which makes expected positions easy
            // to state: die 3 should lie at (3, 0.4, 0).
            bh->launchPoints[i]->GetTransform().SetPosition({static_cast<float>(i), 1.5f, 0});
            if (tilted) {
                const auto& l = table::TableLayout::kLaunch[i];
                bh->launchPoints[i]->GetTransform().SetPositionAndRotation(
                    l.at, Quat::Euler(l.euler.x, l.euler.y, l.euler.z));
            }
        }
        // Runs after all fields are wired, because the tests read the starting state as soon as
        // the constructor returns.
        world.Frame();
    }
};

} // namespace

// Until the first throw the dice lie flat on the cloth below their tilted
// launch points, each with the face it is launched with on top; the throw
// starts them from the launch points.
TEST(OnlineTable, TheStartingDiceLieOnTheClothShowingTheirLaunchFace) {
    OnlineTable t(1, true);
    for (std::size_t i = 0; i < 6; ++i) {
        const Transform& die = t.bh->sceneDice[i]->GetTransform();
        const Vec3 launch = table::TableLayout::kLaunch[i].at;
        EXPECT_NEAR(die.Position().x, launch.x, 1e-5f) << i;
        EXPECT_NEAR(die.Position().z, launch.z, 1e-5f) << i;
        EXPECT_NEAR(die.Position().y, 0.4f, 1e-5f) << i;
        EXPECT_EQ(FaceUp(die.Rotation()), FaceUp(t.bh->launchPoints[i]->GetTransform().Rotation())) << i;
        // The line before compares two results of `FaceUp`; this one pins the number itself, from
        // 1 at launch point 0 to 6 at point 5.
        EXPECT_EQ(FaceUp(die.Rotation()), static_cast<int>(i) + 1) << i;
        // Flat: one side points straight up.
        const Quat r = die.Rotation();
        // The largest height among the three turned axes is 1 when the die is flat and about 0.71
        // when it is tipped 45 degrees over an edge. The absolute value accepts an axis that
        // points down.
        float most = 0;
        for (Vec3 side : {Vec3::Up(), Vec3::Right(), Vec3{0, 0, 1}})
            most = std::max(most, std::fabs((r * side).y));
        EXPECT_NEAR(most, 1, 1e-4f) << i;
    }
    // No frame runs between the request and the check, so the die must be back at its launch
    // point, height included, within the call itself.
    t.bh->RequestThrow();
    EXPECT_EQ(t.bh->sceneDice[2]->GetTransform().Position(), table::TableLayout::kLaunch[2].at);
}

TEST(OnlineTable, TheCreatorWaitsForTheChoiceAndTheJoinerSeesNothingToPress) {
    OnlineTable creator(1);
    EXPECT_EQ(creator.bh->myPlayer, 1);
    EXPECT_TRUE(creator.waiting->ActiveSelf());
    EXPECT_TRUE(creator.play->ActiveSelf());
    EXPECT_FALSE(creator.screen->interactable) << "shown, but the screen does not react yet";
    EXPECT_FALSE(creator.parent->ActiveSelf()) << "the recorded throw is hidden until the first throw";
    EXPECT_EQ(creator.theme->onlineTable, 1);
    EXPECT_EQ(creator.bh->sceneDice[3]->GetTransform().Position(), Vec3(3, 0.4f, 0)) << "on the cloth";
    EXPECT_TRUE(creator.bh->HoldsThrow());
    // Opening comes before closing because the screen starts out not reacting; closing first would
    // pass without showing that the flag changes.
    creator.bh->SetThrowOpen(1);
    EXPECT_FALSE(creator.waiting->ActiveSelf());
    EXPECT_TRUE(creator.screen->interactable);
    creator.bh->SetThrowOpen(0);
    EXPECT_FALSE(creator.screen->interactable);
    EXPECT_FALSE(creator.play->ActiveSelf());

    OnlineTable joiner(2);
    EXPECT_EQ(joiner.bh->myPlayer, 2);
    EXPECT_FALSE(joiner.waiting->ActiveSelf());
    EXPECT_FALSE(joiner.play->ActiveSelf());
    EXPECT_FALSE(joiner.bh->HoldsThrow());
    joiner.bh->RefreshTurnControls();
    EXPECT_TRUE(joiner.indicator->ActiveSelf());
}

TEST(OnlineTable, AThrowPlaysTheRecordedNumberForSixSecondsThenHandsTheTurnOver) {
    struct Case {
        int number, charming;
    };
    // The expected values fit the remainder of the number by 100: 51 and 99 stay, 100 becomes 0
    // and 151 becomes 51.
    for (Case c : {Case{51, 51}, Case{99, 99}, Case{100, 0}, Case{151, 51}}) {
        // A new table for each case, so the guard of the previous throw cannot swallow the
        // request.
        OnlineTable t(1);
        t.bh->throwNumber = c.number;
        t.bh->RequestThrow();
        EXPECT_TRUE(t.parent->ActiveSelf());
        EXPECT_EQ(t.anim->GetInteger("Charming"), c.charming) << c.number;
        // The scene's own dice are moved under the animated parent.
        EXPECT_EQ(t.bh->sceneDice[0]->Parent(), t.parent);
        EXPECT_EQ(t.world.Find("Dice 1"), nullptr) << "no dice are made online";
    }
    OnlineTable t(1);
    t.bh->thrower = 2; // the throw passes the turn to the joiner
    t.bh->RequestThrow();
    EXPECT_EQ(t.bh->ControlsReady(), 0);
    t.world.Advance(3.0);
    t.bh->RequestThrow(); // after the guard, inside the 6 s: the wait starts again
    // The throws are at 0 s and 3 s. This reaches 8 s, past the first throw's end at 6 s but short
    // of the second's at 9 s; the next step reaches 9.1 s.
    t.world.Advance(5.0);
    EXPECT_EQ(t.bh->ControlsReady(), 0) << "6 s after the latest throw, not the first";
    EXPECT_FALSE(t.bh->HoldsThrow());
    t.world.Advance(1.1);
    EXPECT_EQ(t.bh->ControlsReady(), 1);
    EXPECT_TRUE(t.choice->ActiveSelf()) << "the next throw is the opponent's: choose a symbol";
    EXPECT_TRUE(t.indicator->ActiveSelf());
    EXPECT_FALSE(t.play->ActiveSelf());
}

TEST(OnlineTable, TheRedScreenStaysOneSecondAfterTheLastCall) {
    OnlineTable t(2);
    t.bh->ShowOpponentTurnScreen();
    EXPECT_TRUE(t.red->ActiveSelf());
    t.world.Advance(0.6);
    t.bh->ShowOpponentTurnScreen();
    // The calls are at 0 s and 0.6 s. At 1.4 s the first call's second is over but the screen must
    // still show; at 1.7 s the second call's has run out too.
    t.world.Advance(0.8);
    EXPECT_TRUE(t.red->ActiveSelf());
    t.world.Advance(0.3);
    EXPECT_FALSE(t.red->ActiveSelf());
}
