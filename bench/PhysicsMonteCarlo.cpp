// Seeded Monte Carlo of local throws on the dice table: settle times,
// re-launches of dice resting tilted, dice that left the table. Prints the
// figures that docs/physics.md records.
//   velkoda-physics-montecarlo [throws=300] [seed=2026] [name=value ...]
// where name=value overrides one setting (see RigTuning) for tuning runs;
// stress=N sets the rounds of the re-launch stress (as many as throws).
#include "DiceTableRig.h"
#include "table/RecordedThrows.h"
#include "table/TableLayout.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

using velkoda::Quat;
using velkoda::bench::DiceTableRig;

namespace {

float Quantile(std::vector<float> v, float q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<float>(v.size() - 1) + 0.5f)];
}

void Print(const char* what, const std::vector<float>& v) {
    std::printf("%-38s median %5.2f  p10 %5.2f  p90 %5.2f  p99 %5.2f  max %5.2f\n", what, Quantile(v, 0.5f),
                Quantile(v, 0.1f), Quantile(v, 0.9f), Quantile(v, 0.99f), Quantile(v, 1.0f));
}

} // namespace

int main(int argc, char** argv) {
    const int throws = argc > 1 ? std::atoi(argv[1]) : 300;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2026u;

    velkoda::bench::RigTuning tuning;
    int stressRounds = throws;
    for (int i = 3; i < argc; ++i) {
        if (std::strncmp(argv[i], "stress=", 7) == 0) {
            stressRounds = std::atoi(argv[i] + 7);
            continue;
        }
        if (!tuning.Set(argv[i])) {
            std::fprintf(stderr, "unknown setting: %s\n", argv[i]);
            return 2;
        }
    }
    DiceTableRig rig(seed, tuning);
    std::vector<float> dieRest, dieAsleep, sleepLag, throwRest, throwAsleep, throwAsleepNoRelaunch;
    std::vector<float> reach;
    int atTopWall = 0, diceCount = 0;
    float lowest = 100;
    int throwsWithRelaunch = 0, relaunches = 0, diceLeft = 0, unsettled = 0;
    std::array<int, 7> faces{}; // top face of each die at rest, 1..6
    std::array<std::array<int, 7>, 6> facesByDie{};
    long steps = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < throws; ++t) {
        rig.Throw();
        const auto stats = rig.RunUntilSettled();
        steps += stats.steps;
        int thisThrow = 0;
        for (const auto& d : stats.dice) {
            thisThrow += d.relaunches;
            diceLeft += d.leftTable ? 1 : 0;
            reach.push_back(d.maxX);
            atTopWall += d.maxX > velkoda::table::TableLayout::kHalfX - 0.45f ? 1 : 0;
            lowest = std::min(lowest, d.minY);
            ++diceCount;
            if (d.relaunches == 0) {
                dieRest.push_back(d.visibleRest);
                dieAsleep.push_back(d.asleep);
                sleepLag.push_back(d.asleep - d.visibleRest);
            }
        }
        for (size_t i = 0; i < 6; ++i) {
            const auto face =
                static_cast<size_t>(velkoda::FaceUp(rig.World().GetPose(rig.Dice()[i]).rotation));
            ++faces[face];
            ++facesByDie[i][face];
        }
        relaunches += thisThrow;
        throwsWithRelaunch += thisThrow > 0 ? 1 : 0;
        unsettled += stats.settled ? 0 : 1;
        throwRest.push_back(stats.allVisibleRest);
        throwAsleep.push_back(stats.allAsleep);
        if (thisThrow == 0) throwAsleepNoRelaunch.push_back(stats.allAsleep);
    }
    const double cpu = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("throws %d, seed %u, %ld steps, %.2f s CPU (%.1f us a step)\n", throws, seed, steps, cpu,
                1e6 * cpu / static_cast<double>(steps));
    std::printf("game seconds after the throw; per die counts dice never re-launched\n");
    Print("die: visible rest", dieRest);
    Print("die: asleep", dieAsleep);
    Print("die: asleep after visible rest", sleepLag);
    Print("throw: all six visibly at rest", throwRest);
    Print("throw: all six asleep and flat", throwAsleep);
    Print("throw without re-launch: all asleep", throwAsleepNoRelaunch);
    Print("die: furthest x reached", reach);
    std::printf("dice that reached the Top wall: %d of %d\n", atTopWall, diceCount);
    std::printf("throws needing a tilted-die re-launch: %d of %d (%d re-launches)\n", throwsWithRelaunch,
                throws, relaunches);
    // What the re-launched dice rested against, and the zone that chose their push.
    std::printf("  resting against:");
    for (size_t c = 0; c < velkoda::bench::kRestContactNames.size(); ++c)
        std::printf("%s %s %d", c ? "," : "", velkoda::bench::kRestContactNames[c], rig.RelaunchCauses()[c]);
    std::printf("\n  last zone:");
    for (size_t z = 0; z < DiceTableRig::kTagNames.size(); ++z)
        std::printf("%s %s %d", z ? "," : "", DiceTableRig::kTagNames[z], rig.RelaunchTags()[z]);
    std::printf("\n");
    std::printf("dice that left the table: %d (lowest origin seen %.3f)\n", diceLeft, lowest);
    std::printf("throws not settled within 40 s: %d\n", unsettled);
    // Fair dice show every face about as often: chi-square over 5 degrees of
    // freedom stays under 15.1 in 99 of 100 fair samples.
    double chi = 0;
    const double expected = diceCount / 6.0;
    std::printf("top faces at rest:");
    for (int f = 1; f <= 6; ++f) {
        std::printf(" %d:%d", f, faces[static_cast<size_t>(f)]);
        const double d = faces[static_cast<size_t>(f)] - expected;
        chi += expected > 0 ? d * d / expected : 0;
    }
    std::printf("  (chi-square %.1f, fair below 15.1)\n", chi);
    // By launch point: a point that favours a face shows here first.
    for (size_t i = 0; i < 6; ++i) {
        std::printf("  die %zu:", i + 1);
        for (size_t f = 1; f <= 6; ++f)
            std::printf(" %d:%d", static_cast<int>(f), facesByDie[i][f]);
        std::printf("\n");
    }

    // The hardest pushes the table sees: the rest check's re-launch of a die
    // resting tilted or on top of another, from anywhere on the cloth.
    std::mt19937 rng(seed + 1);
    const float hx = velkoda::table::TableLayout::kHalfX - 0.5f,
                hz = velkoda::table::TableLayout::kHalfZ - 0.5f;
    std::uniform_real_distribution<float> ux(-hx, hx), uz(-hz, hz), uy(0.45f, 1.2f), angle(0, 360);
    const char* dirs[] = {"Top", "Left", "Right", "Center", "Null"};
    int stressLeft = 0, stressUnsettled = 0;
    float stressLowest = 100;
    std::vector<float> stressRest;
    for (int t = 0; t < stressRounds; ++t) {
        rig.Throw();
        // Apart from each other: overlapping dice would burst apart, which
        // no real throw does.
        // The playing area is small: a draw that boxes itself in starts over.
        std::vector<velkoda::Vec3> spots;
        for (int tries = 0; spots.size() < 6; ++tries) {
            if (tries == 2000) {
                spots.clear();
                tries = 0;
            }
            const velkoda::Vec3 p{ux(rng), uy(rng), uz(rng)};
            bool clear = true;
            for (const auto& q : spots)
                clear = clear && (p - q).Magnitude() > 1.2f;
            if (clear) spots.push_back(p);
        }
        for (int i = 0; i < 6; ++i) {
            rig.Place(i, spots[static_cast<size_t>(i)], Quat::Euler(angle(rng), angle(rng), angle(rng)));
            const auto dir = dirs[static_cast<size_t>(t + i) % 5];
            rig.Relaunch(i, i % 2 ? 1.0f : 0.7f, dir);
        }
        const auto stats = rig.RunUntilSettled();
        for (const auto& d : stats.dice) {
            stressLeft += d.leftTable ? 1 : 0;
            stressLowest = std::min(stressLowest, d.minY);
        }
        if (!stats.settled) {
            ++stressUnsettled;
            std::printf("  round %d not settled; the dice end at height (last zone):", t);
            for (int i = 0; i < 6; ++i)
                std::printf(" %.2f (%s)", stats.dice[static_cast<size_t>(i)].finalHeight,
                            rig.Direction(i).c_str());
            std::printf("\n");
        }
        stressRest.push_back(stats.allAsleep);
    }
    std::printf("re-launch stress, %d rounds of six dice placed at random and pushed:\n", stressRounds);
    Print("  all six asleep and flat", stressRest);
    std::printf("  dice that left the table: %d, rounds not settled: %d, lowest origin %.3f\n", stressLeft,
                stressUnsettled, stressLowest);
    return diceLeft == 0 && unsettled == 0 && stressLeft == 0 ? 0 : 1;
}
