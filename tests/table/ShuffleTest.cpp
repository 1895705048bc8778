// The throw arrays' shuffle: every order can come out, and the arrays carry
// their order from one throw to the next.
#include "TableFixture.h"

#include "table/DiceThrow.h"
#include "table/ThrowController.h"

#include <algorithm>
#include <map>
#include <numeric>

using namespace velkoda;
using velkoda::testing::TableWorld;

TEST(Shuffle, EveryPermutationIsReachedWithTheShareOfItsDraws) {
    // Swapping each element with one drawn from the whole array gives n^n
    // equally likely draw sequences; for n = 3 that is 27 sequences over 6
    // orders, each order coming from 4 or 5 of them.
    Random rng(12345);
    std::map<std::array<int, 3>, int> seen;
    constexpr int kRuns = 54000;
    for (int r = 0; r < kRuns; ++r) {
        std::array<int, 3> a{0, 1, 2};
        table::ShuffleInPlace(std::span<int>(a), rng);
        ++seen[a];
    }
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) {
        const double share = static_cast<double>(count) / kRuns;
        EXPECT_TRUE(std::fabs(share - 4.0 / 27) < 0.006 || std::fabs(share - 5.0 / 27) < 0.006)
            << order[0] << order[1] << order[2] << ": " << share;
    }
    // Four elements: all 24 orders come out.
    std::map<std::array<int, 4>, int> four;
    for (int r = 0; r < 20000; ++r) {
        std::array<int, 4> a{0, 1, 2, 3};
        table::ShuffleInPlace(std::span<int>(a), rng);
        ++four[a];
    }
    EXPECT_EQ(four.size(), 24u);
}

TEST(Shuffle, TheArraysKeepTheirOrderFromThrowToThrowAndOnlyTheFirstSixAreRead) {
    // Same seed before the throw in both worlds: a table that has thrown
    // before starts from its shuffled arrays, a fresh one from the original.
    TableWorld seasoned, fresh;
    seasoned.Load("Lawkal");
    fresh.Load("Lawkal");
    auto& a = seasoned.Comp<ThrowController>("GameManager");
    auto& b = fresh.Comp<ThrowController>("GameManager");
    a.RequestThrow();
    const auto afterFirst = a.ForceValues();
    auto sorted = afterFirst;
    std::sort(sorted.begin(), sorted.end());
    auto original = b.ForceValues();
    std::sort(original.begin(), original.end());
    EXPECT_EQ(sorted, original) << "a reordering of the same values";
    EXPECT_NE(afterFirst, b.ForceValues());

    seasoned.world.Advance(2.1);
    seasoned.world.Rng().Seed(777);
    fresh.world.Rng().Seed(777);
    a.RequestThrow();
    b.RequestThrow();
    EXPECT_NE(a.ForceValues(), b.ForceValues());
    EXPECT_NE(a.UpTorqueValues(), b.UpTorqueValues());
    EXPECT_NE(a.RightTorqueValues(), b.RightTorqueValues());

    // Die 6 is pushed with element 5 as it stands after its own shuffles,
    // the last of the throw: 1.2 * F for 0.02 s.
    seasoned.Tick();
    seasoned.Tick();
    GameObject& six = seasoned.Get("Dice 6");
    EXPECT_EQ(&six, a.ThrownDice()[5]);
    const float vx = six.GetComponent<Rigidbody>()->Velocity().x;
    EXPECT_NEAR(vx, 1.2f * static_cast<float>(a.ForceValues()[5]) * 0.02f, 0.05f);
}
