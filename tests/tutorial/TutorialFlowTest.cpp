// The guided tutorial on the real "Tutorial" table: the real shake
// detector, throw controller and view control drive TutorialGuide.
#include "../support/SceneHarness.h"

#include "common/CrossSceneRecord.h"
#include "platform/engine/Files.h"
#include "platform/engine/Scene3D.h"
#include "startup/MarkerFiles.h"
#include "table/ThrowController.h"
#include "tutorial/TutorialGuide.h"

#include <functional>
#include <map>

namespace velkoda {
namespace {

class TutorialFlow : public ::testing::Test {
  protected:
    void SetUp() override {
        h.Load("Tutorial");
        h.world->Frame();
        tutorial = h.world->FindObjectOfType<TutorialGuide>();
        ASSERT_NE(tutorial, nullptr);
    }
    double Now() const { return h.world->Time().Seconds(); }
    void Shake() {
        h.device.Jolt({3, 0, 0});
        h.world->Frame();
    }
    void Touch() { h.Click("TouchControl"); }
    void View() { h.Click("TopViewButton"); }
    int MenuRequests() const {
        return static_cast<int>(
            std::count(h.world->SceneRequests().begin(), h.world->SceneRequests().end(), "MainScene"));
    }
    bool Marker() const { return FileExists(h.Path(kTutorialMarker)); }

    testing::SceneHarness h;
    TutorialGuide* tutorial = nullptr;
};

// After an online game the menu's survivor container still says "Anline";
// the tutorial's table throws real dice all the same.
TEST(TutorialTable, ThrowsLocallyWhateverTheContainerSays) {
    testing::SceneHarness h;
    GameObject& o = h.world->CreateObject(CrossSceneRecord::kName);
    o.SetTag(CrossSceneRecord::kName);
    auto& c = o.AddComponent<CrossSceneRecord>();
    c.mode = "Anline";
    c.playerNumber = 2;
    h.world->DontDestroyOnLoad(o);
    h.Load("Tutorial");
    auto* table = h.world->FindObjectOfType<ThrowController>();
    ASSERT_NE(table, nullptr);
    table->RequestThrow();
    h.world->Frame();
    for (int i = 1; i <= 6; ++i)
        EXPECT_NE(h.world->Find("Dice " + std::to_string(i)), nullptr) << "die " << i;
    EXPECT_NE(table->ThrownDice()[0], nullptr);
}

TEST_F(TutorialFlow, TheNormalCourseEndsOnTheMenu) {
    EXPECT_TRUE(h.Active("Tutorial1"));
    EXPECT_FALSE(h.Active("Tutorial2"));
    EXPECT_FALSE(h.Active("Tutorial3"));
    EXPECT_FALSE(h.Active("Tutorial5"));

    Shake();
    EXPECT_FALSE(h.Active("Tutorial1"));
    EXPECT_EQ(tutorial->Step(), 1);
    EXPECT_NE(h.world->Find("Dice 1"), nullptr); // the shake threw
    h.world->Advance(1.9);
    EXPECT_FALSE(h.Active("Tutorial2"));
    h.world->Advance(0.2); // the next hint as the table takes a throw again
    EXPECT_TRUE(h.Active("Tutorial2"));

    GameObject* before = h.world->Find("Dice 1");
    Touch();
    EXPECT_FALSE(h.Active("Tutorial2"));
    EXPECT_EQ(tutorial->Step(), 2);
    EXPECT_NE(h.world->Find("Dice 1"), before); // a fresh throw, the guard over
    h.world->Advance(2.1);
    EXPECT_TRUE(h.Active("Tutorial3"));

    View();
    EXPECT_FALSE(h.Active("Tutorial3"));
    EXPECT_EQ(tutorial->Step(), 3);
    EXPECT_TRUE(h.Active("Tutorial5")) << "the closing panel says so at once";
    h.world->Advance(2.9);
    EXPECT_FALSE(Marker());
    h.world->Advance(0.2);
    EXPECT_TRUE(Marker());
    EXPECT_EQ(ReadTextFile(h.Path(kTutorialMarker))->size(), 86u);
    EXPECT_EQ(h.world->Prefs().GetInt("FirstTime", -1), 0);
    EXPECT_TRUE(h.Active("Tutorial5"));
    h.world->Advance(3.8);
    EXPECT_EQ(MenuRequests(), 0);
    h.world->Advance(0.3);
    EXPECT_EQ(MenuRequests(), 1);
}

// Where no motion signal ever came (motion refused, a computer), the tap
// that throws does what the shake would have; a phone that reports motion
// is still asked to shake, and a tap inside the throw guard (no throw) or
// once the step is done changes nothing.
TEST_F(TutorialFlow, WithoutMotionATapThrowDoesTheShakesStep) {
    for (bool motion : {false, true}) {
        SCOPED_TRACE(motion ? "the phone reports motion" : "no motion signal");
        testing::SceneHarness t;
        t.device.motionSignal = motion;
        t.Load("Tutorial");
        auto* guide = t.world->FindObjectOfType<TutorialGuide>();
        t.Click("ScreenClickBtn");
        EXPECT_NE(t.world->Find("Dice 1"), nullptr) << "the tap threw";
        EXPECT_EQ(t.Active("Tutorial1"), motion);
        EXPECT_EQ(guide->Step(), motion ? 0 : 1);
        t.world->Advance(3.1);
        EXPECT_EQ(t.Active("Tutorial2"), !motion);
        if (motion) continue;
        t.device.Jolt({3, 0, 0}); // a later shake goes back to no step
        t.world->Frame();
        EXPECT_EQ(guide->Step(), 1);
        EXPECT_TRUE(t.Active("Tutorial2"));
    }
    // Inside the guard: no throw, so no step.
    testing::SceneHarness t;
    t.Load("Tutorial");
    t.world->FindObjectOfType<ThrowController>()->RequestThrow();
    t.Click("ThrowControl");
    EXPECT_TRUE(t.Active("Tutorial1"));
}

// The view switch, the last step, brings the closing panel at once; a tap
// on it goes to the menu at once (the marker written as on every way out).
TEST_F(TutorialFlow, TheClosingPanelShowsAtTheLastStepAndATapMovesOn) {
    View();
    EXPECT_TRUE(h.Active("Tutorial5"));
    h.world->Advance(0.5);
    EXPECT_EQ(MenuRequests(), 0);
    h.Click("TutorialDoneTap");
    EXPECT_EQ(MenuRequests(), 1);
    EXPECT_TRUE(Marker());
    EXPECT_EQ(h.world->Prefs().GetInt("FirstTime", -1), 0);
}

// Each waiter reads the step at the end of its 3 s. Actions at the given
// times; then the panels that were ever shown, and when the menu was asked.
// The first request loads the menu, and the waiters still running go with
// the tutorial scene, so a later waiter's request never comes.
TEST_F(TutorialFlow, WaitersActOnTheStepReachedWhenTheirTimeIsUp) {
    enum Action { Shake_, Touch_, View_ };
    struct Case {
        const char* what;
        std::vector<std::pair<double, Action>> actions;
        bool shows2, shows3, shows5;
        std::vector<double> menuAt; // seconds after the start
    };
    const std::vector<Case> cases = {
        {"touch within 2 s of the shake", {{0, Shake_}, {1, Touch_}}, false, true, false, {}},
        {"view switch before any shake", {{0.5, View_}}, false, false, true, {7.5}},
        {"three view switches", {{0, View_}, {1, View_}, {2, View_}}, false, false, true, {7}},
        // The throw's waiter (2 s) finds the view step first and closes.
        {"touch, then view within 2 s", {{0, Touch_}, {1, View_}}, false, false, true, {6}},
        {"shake, then view within 2 s", {{0, Shake_}, {1.5, View_}}, false, false, true, {6}},
    };
    for (const Case& c : cases) {
        testing::SceneHarness run;
        run.Load("Tutorial");
        run.world->Frame();
        auto* th = run.world->FindObjectOfType<TutorialGuide>();
        const double start = run.world->Time().Seconds();
        std::map<std::string, bool> seen;
        std::vector<double> menu;
        std::size_t next = 0;
        while (run.world->Time().Seconds() - start < 12) {
            const double t = run.world->Time().Seconds() - start;
            if (next < c.actions.size() && t >= c.actions[next].first) {
                switch (c.actions[next].second) {
                case Shake_:
                    th->OnShake();
                    break; // as the shake detector calls it
                case Touch_:
                    th->OnTouch();
                    break;
                case View_:
                    th->OnTopView();
                    break;
                }
                ++next;
            }
            const std::size_t requests = run.world->SceneRequests().size();
            run.world->Frame();
            run.clock.AdvanceBy(SecondsToMicros(1.0 / 60));
            for (const char* p : {"Tutorial2", "Tutorial3", "Tutorial5"})
                seen[p] = seen[p] || run.Active(p);
            if (run.world->SceneRequests().size() > requests)
                menu.push_back(run.world->Time().Seconds() - start);
        }
        EXPECT_EQ(seen["Tutorial2"], c.shows2) << c.what;
        EXPECT_EQ(seen["Tutorial3"], c.shows3) << c.what;
        EXPECT_EQ(seen["Tutorial5"], c.shows5) << c.what;
        ASSERT_EQ(menu.size(), c.menuAt.size()) << c.what;
        for (std::size_t i = 0; i < menu.size(); ++i)
            EXPECT_NEAR(menu[i], c.menuAt[i], 0.05) << c.what;
        EXPECT_EQ(FileExists(run.Path(kTutorialMarker)), c.shows5) << c.what;
    }
}

// The scene shows its touch control with step 2 only, so the touch comes
// here as the control would make it.
TEST_F(TutorialFlow, TouchWithinTwoSecondsShowsStepThreeOnceAtTwoSeconds) {
    Shake();
    h.world->Advance(1.0);
    tutorial->OnTouch();
    h.world->Advance(0.95);
    EXPECT_FALSE(h.Active("Tutorial3"));
    h.world->Advance(0.1); // 2 s after the shake
    EXPECT_TRUE(h.Active("Tutorial3"));
    EXPECT_FALSE(h.Active("Tutorial2"));
    // The touch's own waiter was stopped: a hidden step 3 stays hidden.
    tutorial->viewHint->SetActive(false);
    h.world->Advance(2);
    EXPECT_FALSE(h.Active("Tutorial3"));
}

TEST_F(TutorialFlow, SkipWritesTheMarkerAndLeavesAtOnce) {
    ASSERT_TRUE(WriteTextFile(h.Path(kTutorialMarker), "x"));
    h.Click("SkipTutorial");
    EXPECT_EQ(MenuRequests(), 1);
    EXPECT_EQ(ReadTextFile(h.Path(kTutorialMarker))->size(), 86u);
    EXPECT_EQ(h.world->Prefs().GetInt("FirstTime", -1), 0);
    EXPECT_FALSE(h.Active("Tutorial5"));
}

TEST_F(TutorialFlow, ThemesAndTheBackKeyOnTheTutorialTable) {
    // The theme chosen on a table holds here too; the back key quits.
    EXPECT_EQ(h.world->Find("Sheet")->GetComponent<MeshRenderer>()->material, "themes/theme0_floor.png");
    h.Click("SettingsButton");
    EXPECT_TRUE(h.Active("SettingsCard"));
    EXPECT_EQ(h.world->TimeScale(), 0);
    // The game stands: the open panel keeps taps off the table and the skip.
    EXPECT_NE(h.world->PointerTargetAt(270, 480), h.world->Find("ScreenClickBtn"));
    GameObject* skip = h.world->Find("SkipTutorial");
    Rect r = skip->GetComponent<UiRect>()->ScreenRect();
    EXPECT_NE(h.world->PointerTargetAt(r.x + r.w - 4, r.CenterY()), skip);
    h.Click("NextTheme");
    EXPECT_EQ(h.world->Find("Sheet")->GetComponent<MeshRenderer>()->material, "themes/theme1_floor.png");
    h.Click("CloseSettings");
    EXPECT_FALSE(h.Active("SettingsCard"));
    EXPECT_EQ(h.world->TimeScale(), 1);
    EXPECT_EQ(h.world->PointerTargetAt(270, 480), h.world->Find("ScreenClickBtn"));
    h.world->InjectKey(Key::Back);
    h.world->Frame();
    EXPECT_TRUE(h.world->QuitRequested());
}

} // namespace
} // namespace velkoda
