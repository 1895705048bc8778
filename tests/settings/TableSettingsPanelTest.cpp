// TableSettingsPanel on small stand-in tables: a floor, the preview picture, the
// settings panel with its state machine and the fixer, on scenes named like
// the real tables.
#include "settings/TableSettingsPanel.h"
#include "platform/engine/Scene3D.h"
#include "platform/engine/World.h"
#include "settings/OnlineRoomControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace velkoda {
namespace {

// Stands in for the online table's controller.
class FakeRoom : public Behaviour<FakeRoom>, public OnlineRoomControl {
  public:
    void CloseRoom() override { ++calls; }
    bool AskBeforeLeaving() override { return !asked++; }
    bool AskingToLeave() const override { return asking; }
    void StayAtTable() override {
        asking = false;
        ++stayed;
    }
    int calls = 0;
    int asked = 0;
    bool asking = false; // the leave question is up
    int stayed = 0;
};

std::shared_ptr<AnimatorController> PanelMachine() {
    auto c = std::make_shared<AnimatorController>();
    c->entry = "Closed";
    c->states["Closed"] = AnimationClip{"Closed", 0, false, {}, {}};
    c->states["Open"] = AnimationClip{"Open", 0, false, {}, {}};
    c->transitions.push_back(
        {"Closed", "Open", {{"SettingAnimationKey", AnimatorCondition::Op::Equals, 1}}, false});
    c->transitions.push_back(
        {"Open", "Closed", {{"SettingAnimationKey", AnimatorCondition::Op::Equals, 0}}, false});
    c->intDefaults["SettingAnimationKey"] = 0;
    return c;
}

void BuildTable(World& w, bool online, bool withRoom) {
    auto& floor = w.CreateObject("Floor");
    floor.AddComponent<MeshRenderer>().material = "table/wood.png";
    auto& preview = w.CreateObject("ThemePreview").AddComponent<Image>();
    auto& panel = w.CreateObject("SettingsPanel");
    auto& anim = panel.AddComponent<Animator>();
    anim.controller = PanelMachine();
    auto& fixer = w.CreateObject("SettingBtnFixer");
    fixer.SetActive(false);
    auto& owner = w.CreateObject("GameManager");
    auto& tm = owner.AddComponent<TableSettingsPanel>();
    for (int i = 0; i < 4; ++i) {
        tm.themePreviews.push_back("themes/theme" + std::to_string(i) + "_preview.png");
        tm.themeFloors.push_back("themes/theme" + std::to_string(i) + "_floor.png");
    }
    tm.themePreview = &preview;
    tm.floor = &floor;
    tm.panelAnimation = &anim;
    tm.settingsControl = &fixer;
    tm.onlineTable = online ? 1 : 0; // the throw controller's doing on the online table
    if (withRoom) owner.AddComponent<FakeRoom>();
}

class Table {
  public:
    explicit Table(std::string dir) : dir_(std::move(dir)) {
        world = std::make_unique<World>(WorldOptions{.clock = &clock, .device = &device, .dataDir = dir_});
        world->RegisterScene("Lawkal", [](World& w) { BuildTable(w, false, false); });
        world->RegisterScene("Anline", [](World& w) { BuildTable(w, true, true); });
        world->RegisterScene("Tutorial", [](World& w) { BuildTable(w, false, false); });
        world->RegisterScene("MainScene", [](World& w) { w.CreateObject("Menu"); });
    }
    TableSettingsPanel& Load(const std::string& scene) {
        world->LoadSceneNow(scene);
        world->Frame();
        return *world->FindObjectOfType<TableSettingsPanel>();
    }
    std::string Floor() const { return world->Find("Floor")->GetComponent<MeshRenderer>()->material; }
    std::string Preview() const { return world->Find("ThemePreview")->GetComponent<Image>()->sprite; }
    int PanelKey() const {
        return world->Find("SettingsPanel")->GetComponent<Animator>()->GetInteger("SettingAnimationKey");
    }
    bool Fixer() const { return world->Find("SettingBtnFixer") != nullptr; }
    std::string LastRequest() const {
        return world->SceneRequests().empty() ? "" : world->SceneRequests().back();
    }

    ManualClock clock;
    HeadlessDevice device;
    std::unique_ptr<World> world;

  private:
    std::string dir_;
};

class TableSettingsPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("velkoda-theme-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

TEST_F(TableSettingsPanelTest, StepsBothWaysWrappingAtBothEndsAndStoresEveryStep) {
    Table t(dir_.string());
    TableSettingsPanel& tm = t.Load("Lawkal");
    EXPECT_EQ(tm.Theme(), 0);
    EXPECT_EQ(t.Floor(), "themes/theme0_floor.png");
    EXPECT_EQ(t.Preview(), "themes/theme0_preview.png");

    struct Step {
        bool next;
        int expected;
    };
    // previous from 0 → 3, next from 3 → 0, then ordinary steps.
    for (Step s : {Step{false, 3}, Step{true, 0}, Step{true, 1}, Step{true, 2}, Step{true, 3}, Step{false, 2},
                   Step{false, 1}, Step{false, 0}, Step{false, 3}}) {
        s.next ? tm.NextTheme() : tm.PreviousTheme();
        EXPECT_EQ(tm.Theme(), s.expected);
        EXPECT_EQ(t.world->Prefs().GetInt("mypos", -1), s.expected);
        EXPECT_EQ(t.Floor(), "themes/theme" + std::to_string(s.expected) + "_floor.png");
        EXPECT_EQ(t.Preview(), "themes/theme" + std::to_string(s.expected) + "_preview.png");
    }
}

TEST_F(TableSettingsPanelTest, TheChoiceHoldsOnTheOtherTableAndAfterARestart) {
    {
        Table t(dir_.string());
        TableSettingsPanel& tm = t.Load("Lawkal");
        tm.NextTheme();
        tm.NextTheme();
        EXPECT_EQ(t.Load("Anline").Theme(), 2);
        EXPECT_EQ(t.Floor(), "themes/theme2_floor.png");
    }
    Table again(dir_.string()); // a new run on the same data folder
    EXPECT_EQ(again.Load("Lawkal").Theme(), 2);
    EXPECT_EQ(again.Floor(), "themes/theme2_floor.png");
}

TEST_F(TableSettingsPanelTest, AStoredThemeOutsideTheListStartsFromTheFirst) {
    for (int stored : {4, 17, -1}) {
        Table t(dir_.string());
        t.world->Prefs().SetInt("mypos", stored);
        EXPECT_EQ(t.Load("Lawkal").Theme(), 0) << stored;
        EXPECT_EQ(t.Floor(), "themes/theme0_floor.png");
    }
}

// Each control sequence on each table: the panel key, the game speed and
// the fixer (the settings control's held look), which shows exactly while
// the panel is open. Back on a closed panel leaves the table.
TEST_F(TableSettingsPanelTest, PanelControlsAndTheGameSpeedOnBothTables) {
    enum Control { Toggle, Open, Close, Back };
    struct Case {
        const char* scene;
        std::vector<Control> controls;
        int key;
        double speed;
        bool fixer;
    };
    const std::vector<Case> cases = {
        {"Lawkal", {Toggle}, 1, 0, true},
        {"Lawkal", {Toggle, Toggle}, 0, 1, false},
        {"Lawkal", {Open}, 1, 0, true},
        {"Lawkal", {Open, Close}, 0, 1, false},
        {"Lawkal", {Open, Back}, 0, 1, false},
        {"Lawkal", {Toggle, Back}, 0, 1, false}, // back resumes the game it closes over
        {"Lawkal", {Toggle, Close}, 0, 1, false},
        {"Anline", {Toggle}, 1, 0, true}, // the toggle pauses online too
        {"Anline", {Toggle, Toggle}, 0, 1, false},
        {"Anline", {Open}, 1, 1, true}, // the open control does not
        {"Anline", {Open, Close}, 0, 1, false},
        {"Anline", {Toggle, Close}, 0, 0, false}, // the close control leaves the toggle's pause
        {"Anline", {Toggle, Back}, 0, 1, false},
        {"Anline", {Open, Back}, 0, 1, false},
    };
    for (const Case& c : cases) {
        Table t(dir_.string());
        TableSettingsPanel& tm = t.Load(c.scene);
        for (Control k : c.controls) {
            switch (k) {
            case Toggle:
                tm.TogglePanel();
                break;
            case Open:
                tm.OpenPanel();
                break;
            case Close:
                tm.ClosePanel();
                break;
            case Back:
                tm.Back();
                break;
            }
            t.world->Frame();
        }
        std::string what = std::string(c.scene) + " after " + std::to_string(c.controls.size()) +
                           " controls, first " + std::to_string(c.controls[0]);
        EXPECT_EQ(t.PanelKey(), c.key) << what;
        EXPECT_EQ(t.world->TimeScale(), c.speed) << what;
        EXPECT_EQ(t.Fixer(), c.fixer) << what;
        EXPECT_TRUE(t.world->SceneRequests().empty()) << what; // closing the panel never leaves
        if (auto* room = t.world->Find("GameManager")->GetComponent<FakeRoom>()) {
            EXPECT_EQ(room->calls, 0) << what;
        }
    }
}

TEST_F(TableSettingsPanelTest, BackOnAClosedPanelLeavesTheTable) {
    Table local(dir_.string());
    local.Load("Lawkal").Back();
    EXPECT_EQ(local.LastRequest(), "MainScene");

    Table online(dir_.string());
    TableSettingsPanel& tm = online.Load("Anline");
    tm.Back();
    EXPECT_EQ(online.world->Find("GameManager")->GetComponent<FakeRoom>()->calls, 1);
    EXPECT_TRUE(online.world->SceneRequests().empty()); // the room's end leads back to the menu

    // No room controller on the online table yet, or another scene: nothing.
    Table bare(dir_.string());
    bare.world->RegisterScene("Anline", [](World& w) { BuildTable(w, true, false); });
    bare.Load("Anline").Back();
    bare.Load("Tutorial").Back();
    bare.world->Frame();
    EXPECT_TRUE(bare.world->SceneRequests().empty());
}

TEST_F(TableSettingsPanelTest, ThePhonesBackKeyOnATableQuitsTheApp) {
    Table t(dir_.string());
    t.Load("Lawkal");
    t.world->InjectKey(Key::Back);
    t.world->Frame();
    EXPECT_TRUE(t.world->QuitRequested());
    EXPECT_TRUE(t.world->SceneRequests().empty());
}

// Where the app cannot quit (a browser tab), the back key on a table is the
// back control: it closes an open panel first, then leaves the table (the
// local one for the menu, the online one through its question); with the
// question up it answers "stay"; the tutorial's table, which has no back
// control, stays. The panel and the question are a step of the back
// navigation each.
TEST_F(TableSettingsPanelTest, InABrowserTheBackKeyDoesWhatTheBackControlDoes) {
    const struct {
        const char* scene;
        bool panelOpen;
        const char* request; // the scene asked for; "" none
        int roomClosed;
        int panelKey;
        bool asking = false; // the leave question is up before the key
        int depthBefore = 1;
    } cases[] = {
        {"Lawkal", false, "MainScene", 0, 0}, {"Lawkal", true, "", 0, 0, false, 2},
        {"Anline", false, "", 1, 0},          {"Anline", true, "", 0, 0, false, 2},
        {"Anline", false, "", 0, 0, true, 2}, {"Tutorial", false, "", 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.panelOpen ? " with the panel open" : ""));
        Table t(dir_.string());
        t.device.canQuit = false;
        TableSettingsPanel& tm = t.Load(c.scene);
        auto* room = t.world->Find("GameManager")->GetComponent<FakeRoom>();
        if (c.panelOpen) tm.TogglePanel();
        if (room) room->asking = c.asking;
        t.world->Frame();
        EXPECT_EQ(t.device.navigation.back().depth, c.depthBefore);
        t.world->InjectKey(Key::Back);
        t.world->Frame();
        EXPECT_FALSE(t.world->QuitRequested());
        EXPECT_EQ(t.LastRequest(), c.request);
        if (*c.request) continue; // the table has gone
        EXPECT_EQ(t.PanelKey(), c.panelKey);
        EXPECT_EQ(t.device.navigation.back().depth, c.scene == std::string("Tutorial") ? 0 : 1);
        if (room) {
            EXPECT_EQ(room->calls, c.roomClosed);
            EXPECT_EQ(room->stayed, c.asking ? 1 : 0);
        }
    }
}

// The tables opened from the menu are one step of the back navigation away
// from it, the first start's tutorial table none; every table keeps the
// screen on while it is shown, and lets it go with the scene.
TEST_F(TableSettingsPanelTest, ATableIsAStepFromTheMenuAndKeepsTheScreenOn) {
    for (auto [scene, depth] : {std::pair{"Lawkal", 1}, std::pair{"Anline", 1}, std::pair{"Tutorial", 0}}) {
        SCOPED_TRACE(scene);
        Table t(dir_.string());
        t.Load(scene);
        ASSERT_FALSE(t.device.navigation.empty());
        EXPECT_EQ(t.device.navigation.back().depth, depth);
        EXPECT_EQ(t.device.navigation.back().screen, scene);
        EXPECT_TRUE(t.device.screenKeptOn);
        t.Load("MainScene");
        EXPECT_FALSE(t.device.screenKeptOn);
    }
}

// With a friend at the online table the first back key asks whether to
// leave; asked again, it quits as on the other tables.
TEST_F(TableSettingsPanelTest, OnTheOnlineTableTheBackKeyAsksFirst) {
    Table t(dir_.string());
    t.Load("Anline");
    auto* room = t.world->Find("GameManager")->GetComponent<FakeRoom>();
    t.world->InjectKey(Key::Back);
    t.world->Frame();
    EXPECT_EQ(room->asked, 1);
    EXPECT_FALSE(t.world->QuitRequested());
    t.world->InjectKey(Key::Back);
    t.world->Frame();
    EXPECT_TRUE(t.world->QuitRequested());
}

} // namespace
} // namespace velkoda
