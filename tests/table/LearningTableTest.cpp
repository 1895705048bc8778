// The learning table: it throws its own six scene dice at once, and again
// at every request, without a guard.
#include "TableFixture.h"

#include "table/LearningThrowController.h"

using namespace velkoda;
using velkoda::testing::TableWorld;

TEST(LearningTable, EnteringTheSceneThrowsItsOwnDiceAndEveryCallThrowsAgain) {
    TableWorld t;
    const std::size_t objects = t.world.AllObjects().size();
    t.Load("DiceLearning");
    auto dice = t.Dice();
    t.Tick(2);
    for (GameObject* d : dice) {
        ASSERT_NE(d, nullptr) << "renamed Dice 1 to Dice 6 at the first throw";
        EXPECT_GT(d->GetComponent<Rigidbody>()->Velocity().x, 1.0f) << "flying without any input";
    }
    (void)objects;
    const std::size_t count = t.world.AllObjects().size();
    t.world.Advance(0.5);
    auto& bh = t.Comp<LearningThrowController>("DiceLearningTable");
    bh.RequestThrow();
    bh.RequestThrow(); // no guard: two throws, the forces add up
    t.Tick();
    EXPECT_EQ(t.Dice(), dice) << "the same scene dice, none made or destroyed";
    EXPECT_EQ(t.world.AllObjects().size(), count);
    EXPECT_NEAR(dice[0]->GetTransform().Position().x, table::TableLayout::kLaunch[0].at.x, 0.3f)
        << "back at the launch row";
    t.world.Advance(12.0);
    for (GameObject* d : dice) {
        EXPECT_TRUE(TableWorld::OnTable(*d)) << d->Name();
        EXPECT_TRUE(d->GetComponent<Rigidbody>()->IsSleeping()) << d->Name();
    }
    EXPECT_TRUE(t.Get("Cover").ActiveSelf());
}
