/*
 * Drives a World by hand with a manual clock and checks the life of its objects: scene loads,
 * lookups, callbacks, copies, animation and wiring reports. Scene builders registered by name
 * create the objects, and a recording component writes its callbacks to a shared log, so a test
 * can compare their exact order. Much of the work is deferred: Start, requested scene loads and
 * destruction wait for a frame, so many tests check once before world.Frame() and once after it.
 */
#include "platform/engine/Animator.h"
#include "platform/engine/World.h"

#include <gtest/gtest.h>

using namespace velkoda;

namespace {

// Writes "<object name>.<callback>" to the log. The logging callbacks use the pointer unchecked,
// so log has to be set before Awake runs; setting it right after AddComponent is early enough both
// in a scene builder and in a test body.
class Life : public Behaviour<Life> {
  public:
    std::vector<std::string>* log = nullptr;
    GameObject* child = nullptr; // a reference into its own hierarchy
    void Awake() override { log->push_back(Object().Name() + ".Awake"); }
    void OnEnable() override { log->push_back(Object().Name() + ".OnEnable"); }
    void Start() override { log->push_back(Object().Name() + ".Start"); }
    void OnDisable() override { log->push_back(Object().Name() + ".OnDisable"); }
    void OnDestroy() override { log->push_back(Object().Name() + ".OnDestroy"); }
    // A copy starts with the original's pointer. Mapping it swaps in the matching object of the
    // new hierarchy; without this the copy would go on pointing at the template's child.
    void OnCloned(const CloneMap& m) override { child = m.Map(child); }
};

struct SceneFixture : ::testing::Test {
    std::vector<std::string> log; // outlives the world: OnDestroy writes to it
    ManualClock clock;
    World world{WorldOptions{.clock = &clock}};

    void SetUp() override {
        // Keeper is the parent of Child and carries the log, Plain stands alone. The tests use
        // this to tell apart what follows a parent and what does not.
        world.RegisterScene("A", [this](World& w) {
            auto& keep = w.CreateObject("Keeper");
            keep.AddComponent<Life>().log = &log;
            w.CreateObject("Plain");
            auto& c = w.CreateObject("Child", &keep);
            c.SetTag("T");
        });
        // Fresh shares the tag "T" with Child from scene A, so one tag search can find objects
        // from both loads.
        world.RegisterScene("B", [](World& w) { w.CreateObject("Fresh").SetTag("T"); });
    }
};

TEST_F(SceneFixture, AwakeRunsAfterTheSceneIsBuiltAndStartBeforeTheFirstFrame) {
    world.LoadSceneNow("A");
    // Compares the whole log, which also proves that Start has not run yet.
    EXPECT_EQ(log, (std::vector<std::string>{"Keeper.Awake", "Keeper.OnEnable"}));
    world.Frame();
    EXPECT_EQ(log.back(), "Keeper.Start");
}

TEST_F(SceneFixture, SceneLoadKeepsSurvivorsWithTheirChildrenAndDropsTheRest) {
    world.LoadSceneNow("A");
    // Marks Keeper alone; Child is kept because it hangs below it, and Plain goes with the old
    // scene.
    world.DontDestroyOnLoad(*world.Find("Keeper"));
    world.Frame();
    world.LoadScene("B");
    EXPECT_EQ(world.ActiveSceneName(), "A"); // loads at the end of the frame
    world.Frame();
    EXPECT_EQ(world.ActiveSceneName(), "B");
    EXPECT_NE(world.Find("Keeper"), nullptr);
    EXPECT_NE(world.Find("Child"), nullptr);
    EXPECT_EQ(world.Find("Plain"), nullptr);
    // Tag finds list the survivor's child (older) before the new scene's object.
    auto tagged = world.FindGameObjectsWithTag("T");
    // Stops before the indexing below if the search did not find exactly two.
    ASSERT_EQ(tagged.size(), 2u);
    EXPECT_EQ(tagged[0]->Name(), "Child");
    EXPECT_EQ(tagged[1]->Name(), "Fresh");
}

TEST_F(SceneFixture, UnknownSceneIsRecordedAndChangesNothing) {
    world.LoadSceneNow("A");
    world.LoadScene("Nowhere");
    world.Frame();
    EXPECT_EQ(world.ActiveSceneName(), "A");
    // An unregistered name lands in two lists: the unknown requests and the general list of
    // requests.
    EXPECT_EQ(world.UnknownSceneRequests(), std::vector<std::string>{"Nowhere"});
    EXPECT_EQ(world.SceneRequests().back(), "Nowhere");
}

// A scene whose assets are still on their way: the one on screen runs on
// (its routines and frames) until they are in, then the load happens; asking
// ahead (PrepareScene) only asks.
TEST(SceneAssets, ALoadWaitsUntilTheScenesAssetsAreIn) {
    ManualClock clock;
    std::vector<std::string> asked;
    bool arrived = false;
    // The world asks this hook whether a scene may load. Only "Table" is held back, until arrived
    // is set. The lambda refers to locals, which are declared before the world so that they
    // outlive it.
    World world{WorldOptions{.clock = &clock, .sceneReady = [&](const std::string& scene) {
                                 asked.push_back(scene);
                                 return scene != "Table" || arrived;
                             }}};
    world.RegisterScene("Splash", [](World& w) { w.CreateObject("Logo"); });
    world.RegisterScene("Table", [](World& w) { w.CreateObject("Dice"); });
    world.LoadSceneNow("Splash");

    world.PrepareScene("Table");
    // Splash is missing from the list: LoadSceneNow went ahead without asking, and the one entry
    // comes from PrepareScene.
    EXPECT_EQ(asked, std::vector<std::string>{"Table"});
    EXPECT_EQ(world.ActiveSceneName(), "Splash");

    world.LoadScene("Table");
    world.Advance(0.5);
    EXPECT_EQ(world.ActiveSceneName(), "Splash") << "no load before the assets are in";
    EXPECT_TRUE(world.Find("Logo"));
    EXPECT_TRUE(world.SceneWaiting());
    EXPECT_GT(asked.size(), 5u) << "asked again every frame";

    arrived = true;
    // No second LoadScene is needed; the waiting request goes through in the first frame after the
    // answer turns true.
    world.Frame();
    EXPECT_EQ(world.ActiveSceneName(), "Table");
    EXPECT_TRUE(world.Find("Dice"));
    EXPECT_FALSE(world.Find("Logo"));
    EXPECT_FALSE(world.SceneWaiting());
}

TEST_F(SceneFixture, FindSkipsInactiveObjects) {
    world.LoadSceneNow("A");
    world.Find("Plain")->SetActive(false);
    EXPECT_EQ(world.Find("Plain"), nullptr);
    // Child's own switch stays on; it is skipped because its parent is off.
    world.Find("Keeper")->SetActive(false);
    EXPECT_EQ(world.Find("Child"), nullptr); // inactive through its parent
}

TEST_F(SceneFixture, DisableAndDestroyCallbacks) {
    world.LoadSceneNow("A");
    world.Frame();
    log.clear();
    // The pointer is kept because Find skips inactive objects and would return null between the
    // two SetActive calls.
    GameObject* k = world.Find("Keeper");
    k->SetActive(false);
    k->SetActive(true);
    world.Destroy(*k);
    EXPECT_NE(world.Find("Keeper"), nullptr); // still there until the frame ends
    world.Frame();
    EXPECT_EQ(world.Find("Keeper"), nullptr);
    // Switching back on gives OnEnable without a second Awake or Start, and destroying an active
    // object disables it first.
    EXPECT_EQ(log, (std::vector<std::string>{"Keeper.OnDisable", "Keeper.OnEnable", "Keeper.OnDisable",
                                             "Keeper.OnDestroy"}));
}

TEST_F(SceneFixture, CopiesPointAtTheirOwnChildren) {
    auto& tpl = world.CreateObject("Tpl");
    auto& kid = world.CreateObject("Kid", &tpl);
    // The offset from the parent shows that the copy's child follows its own parent: the copy at
    // (5, 0, 0) plus (0, 1, 0) gives (5, 1, 0).
    kid.GetTransform().SetLocalPosition({0, 1, 0});
    auto& l = tpl.AddComponent<Life>();
    l.log = &log;
    l.child = &kid;
    tpl.SetActive(false); // a template is kept switched off
    world.Frame();
    GameObject& copy = world.Instantiate(tpl, {5, 0, 0}, Quat::Identity());
    copy.SetActive(true);
    auto* cl = copy.GetComponent<Life>();
    ASSERT_NE(cl, nullptr);
    // Has to hold before the lines below mean anything: the child must be another object than the
    // template's.
    ASSERT_NE(cl->child, &kid);
    EXPECT_EQ(cl->child->Parent(), &copy);
    EXPECT_FLOAT_EQ(cl->child->GetTransform().Position().x, 5);
    EXPECT_FLOAT_EQ(cl->child->GetTransform().Position().y, 1);
}

TEST_F(SceneFixture, AnimatorFollowsParametersAndRestartsWhenReenabled) {
    auto ctl = std::make_shared<AnimatorController>();
    ctl->entry = "Idle";
    AnimationClip move{"Move", 1.0f, false, {}, {}};
    // Moves 10 units along x in one second, so half a second of Move gives about 5. The check
    // allows 0.5 either way for the frame in which the state changes.
    move.tracks.push_back({"", AnimationTrack::Property::LocalPosition, {{0, {0, 0, 0}}, {1, {10, 0, 0}}}});
    ctl->states["Idle"] = {"Idle", 0, false, {}, {}};
    ctl->states["Move"] = move;
    // Leaves Idle for Move once the parameter "Go" is true; until then the first half second stays
    // in Idle.
    ctl->transitions.push_back({"Idle", "Move", {{"Go", AnimatorCondition::Op::IsTrue, 0}}, false});
    auto& o = world.CreateObject("Anim");
    auto& a = o.AddComponent<Animator>();
    a.controller = ctl;
    world.Frame();
    world.Advance(0.5);
    EXPECT_EQ(a.CurrentState(), "Idle");
    a.SetBool("Go", true);
    world.Advance(0.5);
    EXPECT_EQ(a.CurrentState(), "Move");
    EXPECT_NEAR(o.GetTransform().LocalPosition().x, 5, 0.5);
    o.SetActive(false);
    o.SetActive(true);
    // Checked without a frame in between: switching off and on is enough to bring back the entry
    // state.
    EXPECT_EQ(a.CurrentState(), "Idle");
}

} // namespace

namespace {
// Passes CheckWiring a field name and whether it is set. The pointer counts as set when it is not
// null, the list when it is not empty.
class Wired : public Behaviour<Wired> {
  public:
    GameObject* target = nullptr;
    std::vector<int> list;
    void Start() override { CheckWiring("Wired", {{"target", target}, {"list", !list.empty()}}); }
};
} // namespace

TEST(Wiring, AMissingFieldIsReportedOnceAtStartNamingSceneObjectAndField) {
    ManualClock clock;
    World world{WorldOptions{.clock = &clock}};
    world.RegisterScene("S", [](World& w) {
        auto& a = w.CreateObject("Complete").AddComponent<Wired>();
        a.target = &w.CreateObject("Target");
        a.list = {1};
        // Has its list but no target, so it must cause the one report; Complete has both and
        // causes none.
        w.CreateObject("Half").AddComponent<Wired>().list = {1};
    });
    world.LoadSceneNow("S");
    world.Advance(0.5); // many frames: still one report
    ASSERT_EQ(world.WiringProblems().size(), 1u);
    EXPECT_EQ(world.WiringProblems()[0], "S: object \"Half\": Wired.target is not set");
}
