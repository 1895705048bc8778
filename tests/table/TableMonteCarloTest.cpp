// A few hundred seeded throws on the real "Lawkal" scene: every throw
// settles flat on the table, and no die ever leaves it.
#include "TableFixture.h"

#include "table/DieBody.h"
#include "table/ThrowController.h"

#include <algorithm>
#include <vector>

using namespace velkoda;
using velkoda::testing::TableWorld;

// Throws again and again in one seeded world, following each throw frame by frame until the dice
// sleep flat or the time limit passes. Counts of dice that left the table and throws that did not
// settle must end at zero, while re-launches and settle times are just reported.
TEST(LocalTableMonteCarlo, SeededThrowsAllSettleOnTheTableAndNoneLeaveIt) {
    constexpr int kThrows = 300;
    TableWorld t(7);
    t.Load("Lawkal");
    auto& bh = t.Comp<ThrowController>("GameManager");

    int unsettled = 0, leftTable = 0, relaunchedThrows = 0, relaunches = 0;
    std::vector<double> settleTimes;
    for (int n = 0; n < kThrows; ++n) {
        bh.RequestThrow();
        ASSERT_NE(t.Dice()[0], nullptr) << "throw " << n;
        const double start = t.world.Time().Seconds();
        // Sticky per die: one frame off the table counts, even if the die comes back.
        std::array<bool, 6> left{};
        bool settled = false;
        // Simulated seconds, so a die that keeps moving ends as an unsettled throw instead of an
        // endless loop.
        while (t.world.Time().Seconds() - start < 40) {
            t.Tick();
            bool all = true;
            const auto dice = t.Dice();
            for (std::size_t i = 0; i < 6; ++i) {
                const GameObject& d = *dice[i];
                left[i] = left[i] || !TableWorld::OnTable(d);
                all =
                    all && d.GetComponent<Rigidbody>()->IsSleeping() && d.GetTransform().Position().y < 0.45f;
            }
            // Waiting for the guard as well keeps the next request from being dropped.
            if (all && !bh.GuardActive()) {
                settled = true;
                break;
            }
        }
        settleTimes.push_back(t.world.Time().Seconds() - start);
        unsettled += settled ? 0 : 1;
        int thisThrow = 0;
        for (std::size_t i = 0; i < 6; ++i) {
            leftTable += left[i] ? 1 : 0;
            // Read before the next throw, which replaces the dice and their counters.
            thisThrow += t.Dice()[i]->GetComponent<DieBody>()->Relaunches();
        }
        relaunches += thisThrow;
        relaunchedThrows += thisThrow > 0 ? 1 : 0;
    }
    std::sort(settleTimes.begin(), settleTimes.end());
    // With 300 sorted times this is index 150, the upper of the two middle ones.
    const double median = settleTimes[settleTimes.size() / 2];
    RecordProperty("throws", kThrows);
    RecordProperty("throws_needing_relaunch", relaunchedThrows);
    RecordProperty("relaunches", relaunches);
    RecordProperty("dice_left_table", leftTable);
    std::printf("%d throws: %d needed a tilted-die re-launch (%d re-launches), %d dice left the table, "
                "median %.2f s to all asleep (guard included), max %.2f s\n",
                kThrows, relaunchedThrows, relaunches, leftTable, median, settleTimes.back());
    EXPECT_EQ(leftTable, 0);
    EXPECT_EQ(unsettled, 0);
}
