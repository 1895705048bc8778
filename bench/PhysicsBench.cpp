// Cost of the dice physics: one step with six dice in flight, the same
// steps on Bullet itself (what the wrapper adds is the difference), and a
// whole throw until all six are asleep (CPU time per throw, game seconds as
// a counter).
#include "DiceTableRig.h"
#include "RawBulletTable.h"

#include <benchmark/benchmark.h>

using velkoda::bench::DiceTableRig;
using velkoda::bench::RawBulletTable;

namespace {

// The raw table moves the dice bit for bit as the wrapper does, or the two
// benchmarks would not measure the same work.
bool RawTableMovesTheDiceAsTheWrapper() {
    DiceTableRig rig(1), draws(1);
    RawBulletTable raw(draws.TableBodies(), draws.Tuning().deactivationTime);
    for (int t = 0; t < 3; ++t) {
        rig.Throw();
        raw.Throw(draws.NextLaunch());
        for (int s = 0; s < 40; ++s) {
            rig.Step();
            raw.Step();
            for (int i = 0; i < 6; ++i) {
                const auto wrapped = rig.World().GetPose(rig.Dice()[static_cast<size_t>(i)]);
                const auto bare = raw.DiePose(i);
                if (!(wrapped.position == bare.position) || !(wrapped.rotation == bare.rotation))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

static void BM_StepSixMovingDice(benchmark::State& state) {
    DiceTableRig rig(1);
    rig.Throw();
    int steps = 0;
    for (auto _ : state) {
        // The first 0.8 s of a throw: all six fly, bounce and tumble.
        if (steps == 40) {
            state.PauseTiming();
            rig.Throw();
            steps = 0;
            state.ResumeTiming();
        }
        rig.Step();
        ++steps;
    }
}
BENCHMARK(BM_StepSixMovingDice);

static void BM_StepSixMovingDiceRawBullet(benchmark::State& state) {
    if (!RawTableMovesTheDiceAsTheWrapper()) {
        state.SkipWithError("the raw Bullet table moves the dice otherwise than the wrapper");
        return;
    }
    DiceTableRig draws(1); // the throws of BM_StepSixMovingDice
    RawBulletTable raw(draws.TableBodies(), draws.Tuning().deactivationTime);
    raw.Throw(draws.NextLaunch());
    int steps = 0;
    for (auto _ : state) {
        if (steps == 40) {
            state.PauseTiming();
            raw.Throw(draws.NextLaunch());
            steps = 0;
            state.ResumeTiming();
        }
        raw.Step();
        ++steps;
    }
}
BENCHMARK(BM_StepSixMovingDiceRawBullet);

static void BM_ThrowUntilAllAsleep(benchmark::State& state) {
    DiceTableRig rig(7);
    double gameSeconds = 0;
    double throws = 0;
    for (auto _ : state) {
        rig.Throw();
        auto stats = rig.RunUntilSettled();
        gameSeconds += stats.allAsleep;
        throws += 1;
        benchmark::DoNotOptimize(stats);
    }
    state.counters["game_s_per_throw"] = gameSeconds / throws;
    state.counters["steps_per_throw"] = gameSeconds / throws / 0.02;
}
BENCHMARK(BM_ThrowUntilAllAsleep)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
