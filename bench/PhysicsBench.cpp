// Cost of the dice physics: one step with six dice in flight, and a whole
// throw until all six are asleep (CPU time per throw, game seconds as a
// counter).
#include "DiceTableRig.h"

#include <benchmark/benchmark.h>

using velkoda::bench::DiceTableRig;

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
