// The real "Lawkal" scene on the manual clock: the cost of a 60 Hz frame
// while six dice fly (engine, components and physics together), and of a
// whole throw until all six are asleep.
#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"
#include "scenes/Scenes.h"
#include "table/ThrowController.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace velkoda;

struct Table {
    ManualClock clock;
    HeadlessDevice device;
    GameContext context;
    std::unique_ptr<World> world;
    ThrowController* bh = nullptr;
    Table() {
        WorldOptions o;
        o.clock = &clock;
        o.device = &device;
        o.seed = 3;
        world = std::make_unique<World>(o);
        RegisterScenes(*world, context);
        world->LoadSceneNow("Lawkal");
        world->Frame();
        world->Frame();
        bh = world->Find("GameManager")->GetComponent<ThrowController>();
    }
    bool AllAsleep() const {
        for (GameObject* d : bh->ThrownDice())
            if (!d || !d->GetComponent<Rigidbody>()->IsSleeping()) return false;
        return true;
    }
};

void BM_LawkalFrameWithSixDiceInFlight(benchmark::State& state) {
    Table t;
    int frames = 0;
    for (auto _ : state) {
        if (frames % 48 == 0) { // a new throw every 0.8 s, past the guard
            state.PauseTiming();
            t.world->Advance(2.0);
            t.bh->RequestThrow();
            state.ResumeTiming();
        }
        t.world->Advance(1.0 / 60.0);
        ++frames;
    }
}
BENCHMARK(BM_LawkalFrameWithSixDiceInFlight);

void BM_LawkalThrowUntilAllAsleep(benchmark::State& state) {
    Table t;
    double frames = 0, throws = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t.world->Advance(2.0); // past the guard
        state.ResumeTiming();
        t.bh->RequestThrow();
        int n = 0;
        while (!t.AllAsleep() && n < 60 * 40) {
            t.world->Advance(1.0 / 60.0);
            ++n;
        }
        frames += n;
        throws += 1;
    }
    state.counters["game_s_per_throw"] = frames / throws / 60.0;
}
BENCHMARK(BM_LawkalThrowUntilAllAsleep)->Unit(benchmark::kMillisecond);

} // namespace
