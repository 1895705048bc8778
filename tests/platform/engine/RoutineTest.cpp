/*
 * Checks how a world runs coroutines: when their waits end, in which order they resume and what
 * ends them early. A test starts a routine through a component or the world itself, then moves
 * time with Advance or runs single frames, and reads the marks the routine left in a log, flag or
 * counter. A routine runs at once up to its first wait and from there on is resumed by the world's
 * frames. The logs and counters belong to the test and are reached by pointer, so they must stay
 * alive while a routine can still resume.
 */
#include "platform/engine/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velkoda;

namespace {

// The clock comes first because the world keeps its address and must be destroyed before it.
struct Fixture : ::testing::Test {
    ManualClock clock;
    World world{WorldOptions{.clock = &clock}};
};

// A component whose routine notes what happened when.
class Recorder : public Behaviour<Recorder> {
  public:
    std::vector<std::string>* log = nullptr;
    RoutineHandle handle;

    Routine Timer(std::string tag, double first, double second) {
        co_await WaitSeconds(first);
        log->push_back(tag + "@" + std::to_string(GetWorld().Time().Seconds()).substr(0, 4));
        co_await WaitSeconds(second);
        log->push_back(tag + " done");
    }
};

TEST_F(Fixture, WaitsEndAtTheirDeadlineAndDoNotDrift) {
    std::vector<std::string> log;
    auto& o = world.CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    r.log = &log;
    world.Frame();
    r.StartRoutine(r.Timer("a", 5.0, 0.6));
    world.Advance(4.99, 0.02);
    EXPECT_TRUE(log.empty());
    // Brings the time since the start to 5.01, just past the first deadline of 5.
    world.Advance(0.02, 0.02);
    ASSERT_EQ(log.size(), 1u);
    // The second wait ends near 5.6: at 5.56 nothing new may be logged, and by 5.62 the routine
    // must be done.
    world.Advance(0.55, 0.02);
    EXPECT_EQ(log.size(), 1u);
    world.Advance(0.06, 0.02);
    EXPECT_EQ(log.back(), "a done");
}

TEST_F(Fixture, StoppedRoutineNeverResumes) {
    std::vector<std::string> log;
    auto& o = world.CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    r.log = &log;
    world.Frame();
    auto h = r.StartRoutine(r.Timer("a", 1, 1));
    EXPECT_TRUE(h.IsRunning());
    world.Advance(0.5);
    r.StopRoutine(h);
    // The handle reports the stop at once, with no frame in between.
    EXPECT_FALSE(h.IsRunning());
    world.Advance(5);
    EXPECT_TRUE(log.empty());
}

TEST_F(Fixture, RoutineOfADestroyedObjectNeverResumes) {
    std::vector<std::string> log;
    auto& o = world.CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    r.log = &log;
    world.Frame();
    auto h = r.StartRoutine(r.Timer("a", 1, 1));
    world.Destroy(o);
    // Destroy takes effect as the frame ends, so the handle is checked after one more frame.
    world.Frame();
    EXPECT_FALSE(h.IsRunning());
    world.Advance(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(Fixture, RoutineThatStopsItselfEndsAtItsNextWait) {
    int after = 0;
    RoutineHandle self;
    auto body = [&](RoutineHandle* me, int* counter, World* w) -> Routine {
        // The wait has to come before *me is used: self is assigned after StartRoutine returns,
        // and until then the routine would see an empty handle.
        co_await WaitSeconds(0.1);
        w->StopRoutine(*me);
        ++*counter; // still runs: stopping takes effect at the next wait
        co_await WaitSeconds(0.1);
        ++*counter;
    };
    self = world.StartRoutine(body(&self, &after, &world));
    world.Advance(1);
    EXPECT_EQ(after, 1);
    EXPECT_FALSE(self.IsRunning());
}

TEST_F(Fixture, ResumeOrderIsStartOrder) {
    std::vector<int> order;
    // Parameters are copied into the routine's own frame, so each of the five keeps its own n.
    // Captures would stay behind in the lambda object.
    auto body = [](std::vector<int>* out, int n) -> Routine {
        co_await WaitSeconds(1);
        out->push_back(n);
    };
    for (int i = 0; i < 5; ++i)
        world.StartRoutine(body(&order, i));
    // All five waits end at the same moment, so nothing but the start order can decide who goes
    // first.
    world.Advance(1.1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(Fixture, TimeScaleZeroFreezesGameWaitsButNotRealTimeWaits) {
    bool game = false, real = false;
    auto g = [](bool* f) -> Routine {
        co_await WaitSeconds(1);
        *f = true;
    };
    auto r = [](bool* f) -> Routine {
        co_await WaitSecondsRealtime(1);
        *f = true;
    };
    world.StartRoutine(g(&game));
    world.StartRoutine(r(&real));
    world.SetTimeScale(0);
    world.Advance(3);
    EXPECT_FALSE(game);
    EXPECT_TRUE(real);
    world.SetTimeScale(1);
    // No game time passed while frozen, so the wait still needs its full second.
    world.Advance(1.05);
    EXPECT_TRUE(game);
}

// Having IsDone is all it takes to be awaited through a shared pointer; no base class is involved.
struct FakeRequest {
    bool done = false;
    bool IsDone() const { return done; }
};

TEST_F(Fixture, AwaitsAnythingThatReportsDone) {
    auto req = std::make_shared<FakeRequest>();
    int stage = 0;
    auto body = [](std::shared_ptr<FakeRequest> r, int* s) -> Routine {
        *s = 1;
        co_await r;
        *s = 2;
        co_await NextFrame{};
        *s = 3;
    };
    world.StartRoutine(body(req, &stage));
    EXPECT_EQ(stage, 1);
    // Time alone does not end this wait; the routine stays at stage 1 until the request reports
    // done.
    world.Advance(1);
    EXPECT_EQ(stage, 1);
    req->done = true;
    world.Frame();
    EXPECT_EQ(stage, 2);
    // NextFrame gives up the rest of the current frame, so stage 3 takes one frame more.
    world.Frame();
    EXPECT_EQ(stage, 3);
}

TEST_F(Fixture, EndOfFrameRoutinesRunInTheSameFrame) {
    std::vector<std::string> seen;
    class Upd : public Behaviour<Upd> {
      public:
        std::vector<std::string>* seen;
        void Update() override { seen->push_back("update"); }
    };
    auto& o = world.CreateObject("o");
    o.AddComponent<Upd>().seen = &seen;
    auto body = [](std::vector<std::string>* s, World* w) -> Routine {
        co_await EndOfFrame{};
        s->push_back("end " + std::to_string(w->Time().frameCount));
    };
    world.Frame(); // Start
    world.StartRoutine(body(&seen, &world));
    world.Frame();
    ASSERT_GE(seen.size(), 3u);
    // Entry 0 is the update of the frame that started the component. Entries 1 and 2 come from the
    // next frame, where the routine follows the update, and the equal frame count proves they
    // share it.
    EXPECT_EQ(seen[1], "update");
    EXPECT_EQ(seen[2], "end " + std::to_string(world.Time().frameCount));
}

} // namespace
