// Scene objects with colliders in the world's physics: bodies follow the
// objects, forces reach them, and contacts and zone entries reach components.
#include "platform/engine/PhysicsGlue.h"
#include "platform/engine/BoxCollider.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"

#include <gtest/gtest.h>

using namespace velkoda;

namespace {

// Notes each physics callback its object receives. Collisions add to both log and velocities, zone
// entries to log alone, so the two lists line up by index as long as the object enters no zone.
struct Hits : public Behaviour<Hits> {
    std::vector<std::string> log;
    std::vector<Vec3> velocities;
    bool destroyOnHit = false;
    void OnCollisionEnter(const Collision& c) override {
        log.push_back("hit " + c.other->Name());
        velocities.push_back(c.relativeVelocity);
        // The request comes while contacts are still being handed out. The object has to stay
        // valid until that is over, which ObjectsDestroyedInACallbackGoAfterDispatch checks.
        if (destroyOnHit) GetWorld().Destroy(Object());
    }
    void OnTriggerEnter(GameObject& other) override { log.push_back("enter " + other.Name()); }
};

// The options keep the address of the clock, so the clock must outlive the world built from them.
WorldOptions Manual(ManualClock& clock) {
    WorldOptions o;
    o.clock = &clock;
    o.seed = 1;
    return o;
}

// The clock is declared before the world: members are built in that order and destroyed in
// reverse, so the pointer inside the world's options stays good. Install runs before a test adds
// objects.
struct GlueFixture : ::testing::Test {
    ManualClock clock;
    World world{Manual(clock)};
    GlueFixture() { PhysicsGlue::Install(world); }

    // Makes a box whose middle is at the given point: a floor 1 high placed at y -0.5 has its top
    // at 0. Without the dynamic flag it gets a collider but no Rigidbody, and so stays put.
    // Position, size and trigger flag are all set before the world next advances.
    GameObject& Box(std::string name, Vec3 at, Vec3 size, bool dynamic, bool trigger = false) {
        auto& o = world.CreateObject(std::move(name));
        o.GetTransform().SetPosition(at);
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        if (dynamic) o.AddComponent<Rigidbody>();
        return o;
    }
};

} // namespace

TEST_F(GlueFixture, ADieFallsOntoTheFloorAndBothHearOfIt) {
    auto& floor = Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false);
    auto& die = Box("Dice 1", {0, 2.4f, 0}, {0.8f, 0.8f, 0.8f}, true);
    auto& floorHits = floor.AddComponent<Hits>();
    auto& dieHits = die.AddComponent<Hits>();
    // Two seconds are ample: the drop is 2 m, from 2.4 to 0.4, and takes about 0.64 s. The die
    // then rests with its middle half its height, 0.4, above the floor.
    world.Advance(2.0);
    EXPECT_NEAR(die.GetTransform().Position().y, 0.4f, 0.01f);
    // Comparing the whole log also proves that a lasting contact is reported once, not again at
    // each step.
    ASSERT_EQ(dieHits.log, std::vector<std::string>{"hit Floor"});
    ASSERT_EQ(floorHits.log, std::vector<std::string>{"hit Dice 1"});
    // Each side sees the other's velocity relative to its own: the die falls
    // at about 6 m/s onto the floor.
    EXPECT_LT(dieHits.velocities[0].y, -5.5f);
    EXPECT_GT(floorHits.velocities[0].y, 5.5f);
    // A fall of 2 m ends at the square root of 2 * 9.81 * 2, about 6.26 m/s.
    EXPECT_NEAR(dieHits.velocities[0].Magnitude(), 6.26f, 0.4f);
}

TEST_F(GlueFixture, AForceOnANewObjectActsAtItsFirstStep) {
    auto& die = Box("Dice 1", {0, 50, 0}, {0.8f, 0.8f, 0.8f}, true);
    auto& rb = *die.GetComponent<Rigidbody>();
    rb.drag = 0;
    // Added before the world has advanced at all, so the force has to wait for the body's first
    // step instead of being lost.
    rb.AddForce({200, 0, 0});
    world.Advance(0.1);
    // 4 is 200 * 0.02: the force acts on a unit mass for one step of 0.02 s and is then spent.
    // Acting through the whole 0.1 s it would give 20.
    EXPECT_NEAR(rb.Velocity().x, 4.0f, 1e-4f);
}

TEST_F(GlueFixture, MovingTheTransformTeleportsTheBodyAndKeepsItsVelocity) {
    auto& die = Box("Dice 1", {0, 50, 0}, {0.8f, 0.8f, 0.8f}, true);
    auto& rb = *die.GetComponent<Rigidbody>();
    rb.drag = 0;
    rb.AddForce({100, 0, 0});
    world.Advance(0.1);
    // A position set from outside wins over the one physics last wrote; the body must jump there
    // instead of pulling the object back.
    die.GetTransform().SetPosition({-10, 30, 0});
    world.Advance(0.1);
    // The speed of 2 (100 * 0.02) carries on from the new place, adding 0.2 in 0.1 s. The
    // tolerance is a little more than one step's travel, 0.04.
    EXPECT_NEAR(die.GetTransform().Position().x, -10 + 2 * 0.1f, 0.05f);
    EXPECT_NEAR(rb.Velocity().x, 2.0f, 1e-4f);
}

TEST_F(GlueFixture, ZonesReportEntriesToBothAndInactiveObjectsHaveNoBody) {
    auto& zone = Box("Top", {0, 5, 0}, {4, 1, 4}, false, true);
    auto& die = Box("Dice 2", {0, 8, 0}, {0.8f, 0.8f, 0.8f}, true);
    auto& zoneHits = zone.AddComponent<Hits>();
    auto& dieHits = die.AddComponent<Hits>();
    auto& hidden = Box("Hidden", {0, 3, 0}, {4, 0.2f, 4}, false);
    // Switched off before the first step. Were it solid, the die would come to rest on it at 3.5.
    hidden.SetActive(false);
    world.Advance(1.5);
    EXPECT_EQ(zoneHits.log, std::vector<std::string>{"enter Dice 2"});
    EXPECT_EQ(dieHits.log, std::vector<std::string>{"enter Top"});
    // Free fall for 1.5 s covers about 11 m, so from 8 the die ends near -3.
    EXPECT_LT(die.GetTransform().Position().y, 0) << "fell through the zone and the inactive box";
}

TEST_F(GlueFixture, ObjectsDestroyedInACallbackGoAfterDispatch) {
    Box("Floor", {0, -0.5f, 0}, {20, 1, 20}, false);
    std::vector<GameObject*> dice;
    for (int i = 0; i < 3; ++i) {
        // The dice stand 1 apart and are 0.8 wide, so they touch the floor and not each other.
        auto& d = Box("Dice " + std::to_string(i + 1), {1.0f * i, 1.0f, 0}, {0.8f, 0.8f, 0.8f}, true);
        d.AddComponent<Hits>().destroyOnHit = true;
        dice.push_back(&d);
    }
    world.Advance(1.0);
    EXPECT_EQ(world.Find("Dice 1"), nullptr);
    EXPECT_EQ(world.Find("Dice 3"), nullptr);
    // A new die made afterwards gets a body and lands.
    auto& late = Box("Late", {0, 1, 0}, {0.8f, 0.8f, 0.8f}, true);
    world.Advance(1.5);
    EXPECT_NEAR(late.GetTransform().Position().y, 0.4f, 0.01f);
}

TEST_F(GlueFixture, AKinematicBodyFollowsItsTransformAndStopsFallingDice) {
    auto& paddle = Box("Paddle", {0, 1, 0}, {4, 0.2f, 4}, true);
    // Set before the first step, so gravity has no chance to move the paddle.
    paddle.GetComponent<Rigidbody>()->isKinematic = true;
    auto& die = Box("Dice 1", {0, 3, 0}, {0.8f, 0.8f, 0.8f}, true);
    world.Advance(1.5);
    EXPECT_FLOAT_EQ(paddle.GetTransform().Position().y, 1) << "no gravity on it";
    // The paddle's top is at 1.1, and half a die more makes 1.5. After the move the top is at 0.6
    // and the die comes down to 1.0.
    EXPECT_NEAR(die.GetTransform().Position().y, 1.5f, 0.02f) << "landed on the paddle";
    paddle.GetTransform().SetPosition({0, 0.5f, 0}); // moved by game code, as an animation would
    // A die that has already come to rest must start falling again once its support drops away.
    world.Advance(2.0);
    EXPECT_FLOAT_EQ(paddle.GetTransform().Position().y, 0.5f);
    EXPECT_NEAR(die.GetTransform().Position().y, 1.0f, 0.02f) << "followed it down";
}

// Physics comes only from the scene that installs it: a world without it
// moves nothing and reads every body as still, and installing again keeps
// the glue that is there with its settings.
TEST(PhysicsInstall, AWorldWithoutInstalledPhysicsMovesNothingAndInstallKeepsTheGlue) {
    ManualClock clock;
    // Built by hand, not through GlueFixture, because the fixture's constructor would install
    // physics.
    World world{Manual(clock)};
    auto& die = world.CreateObject("Dice 1");
    die.GetTransform().SetPosition({0, 2, 0});
    die.AddComponent<BoxCollider>();
    auto& rb = die.AddComponent<Rigidbody>();
    rb.AddForce({200, 0, 0});
    world.Advance(0.5);
    EXPECT_EQ(PhysicsGlue::Of(world), nullptr);
    EXPECT_EQ(die.GetTransform().Position(), (Vec3{0, 2, 0}));
    EXPECT_EQ(rb.Velocity(), Vec3{});
    EXPECT_FALSE(rb.IsSleeping());

    // Installed after the die exists: objects made earlier must get bodies too, which the fall at
    // the end shows.
    PhysicsGlue& glue = PhysicsGlue::Install(world);
    glue.SetDeactivationTime(0.25f);
    EXPECT_EQ(&PhysicsGlue::Install(world), &glue);
    EXPECT_EQ(PhysicsGlue::Of(world), &glue);
    EXPECT_FLOAT_EQ(glue.Bodies().DeactivationTime(), 0.25f);
    world.Advance(0.5);
    // Half a second of fall is about 1.2 m, taking the die from 2 to roughly 0.8.
    EXPECT_LT(die.GetTransform().Position().y, 1.0f);
}
