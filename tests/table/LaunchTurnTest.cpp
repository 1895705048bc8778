// The die's random turn at its launch point: it only relabels the faces (the
// die fills the same space), every face is as likely to start up, and the
// local throw really draws it afresh for every die.
#include "TableFixture.h"

#include "table/DiceThrow.h"
#include "table/RecordedThrows.h"
#include "table/ThrowController.h"

#include <array>
#include <cmath>
#include <set>

using namespace velkoda;
using velkoda::testing::TableWorld;

namespace {
bool IsAxis(Vec3 v) {
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    const float big = std::max({ax, ay, az});
    return std::fabs(big - 1) < 1e-3f && ax + ay + az - big < 1e-3f;
}
std::array<int, 3> TurnKey(Quat q) {
    // Where the turn sends +X and +Y decides it; rounded to whole axes.
    const Vec3 x = q * Vec3::Right(), y = q * Vec3::Up();
    auto r = [](float f) { return static_cast<int>(std::lround(f)); };
    return {r(x.x) + 3 * r(x.y) + 9 * r(x.z), r(y.x) + 3 * r(y.y) + 9 * r(y.z), 0};
}
} // namespace

TEST(LaunchTurn, TheTwentyFourTurnsAreTheCubesOwnAndPutEveryFaceUpFourTimes) {
    std::set<std::array<int, 3>> turns;
    std::array<int, 7> up{};
    for (int k = 0; k < 24; ++k) {
        const Quat q = table::CubeTurn(k);
        for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()})
            EXPECT_TRUE(IsAxis(q * axis)) << "turn " << k << " keeps the die in its own space";
        turns.insert(TurnKey(q));
        ++up[static_cast<std::size_t>(FaceUp(q))];
    }
    EXPECT_EQ(turns.size(), 24u) << "no turn is there twice";
    for (int f = 1; f <= 6; ++f)
        EXPECT_EQ(up[static_cast<std::size_t>(f)], 4) << "face " << f;
}

TEST(LaunchTurn, EachLocalThrowStartsEveryDieInAFreshTurnOfItsLaunchPoint) {
    TableWorld t(11);
    t.Load("Lawkal");
    auto& bh = t.Comp<ThrowController>("GameManager");
    std::array<std::set<int>, 6> startFaces;
    for (int n = 0; n < 40; ++n) {
        bh.RequestThrow();
        for (std::size_t i = 0; i < 6; ++i) {
            const GameObject* die = bh.ThrownDice()[i];
            ASSERT_NE(die, nullptr);
            const Quat launch = t.Get("ThrowPosition" + std::to_string(i + 1)).GetTransform().Rotation();
            const Quat turn = launch.Inverse() * die->GetTransform().Rotation();
            for (Vec3 axis : {Vec3::Right(), Vec3::Up(), Vec3::Forward()})
                ASSERT_TRUE(IsAxis(turn * axis))
                    << "die " << i + 1 << " starts turned off its launch point: " << (turn * axis).x << " "
                    << (turn * axis).y << " " << (turn * axis).z;
            startFaces[i].insert(FaceUp(turn));
        }
        t.world.Advance(2.1); // past the guard
    }
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(startFaces[i].size(), 6u) << "die " << i + 1 << " starts with any face up";
}
