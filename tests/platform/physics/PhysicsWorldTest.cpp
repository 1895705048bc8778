// Forces, teleporting, sleeping and repeatability of the physics world.
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace velkoda;
using namespace velkoda::physics;

namespace {

// Checks how the world integrates forces and torques, moves bodies by teleport, puts them to sleep
// and treats dead handles, then replays whole scenes to compare poses. Cube and AddFloor supply
// the usual bodies: a 1 kg cube of edge 0.8 and a floor whose top is at y = 0. Forces are queued
// with AddForce and AddTorque and take effect in the next Step, so each expected speed is force
// times 0.02 s over mass. SixCubes bundles a fixed throw that records every pose, for the
// repeatability test.
BodyDesc Cube(Vec3 at, Quat rot = {}) {
    BodyDesc d;
    d.halfExtents = {0.4f, 0.4f, 0.4f};
    d.position = at;
    d.rotation = rot;
    d.mass = 1.0f;
    return d;
}

BodyId AddFloor(PhysicsWorld& w) {
    BodyDesc d;
    d.kind = BodyKind::Static;
    d.halfExtents = {10, 0.5f, 10};
    d.position = {0, -0.5f, 0};
    return w.CreateBody(d);
}

} // namespace

TEST(PhysicsWorld, ForceActsForExactlyOneStep) {
    PhysicsWorld w({0, 0, 0});
    Material still;
    // Without damping the speed stays the same after the push, so any later change would come from
    // a force that was not cleared.
    still.linearDamping = still.angularDamping = 0;
    BodyDesc d = Cube({0, 5, 0});
    d.material = still;
    BodyId id = w.CreateBody(d);

    w.AddForce(id, {200, 0, 0});
    w.Step();
    EXPECT_FLOAT_EQ(w.GetLinearVelocity(id).x, 4.0f); // 200 N * 0.02 s / 1 kg
    w.Step();
    w.Step();
    EXPECT_FLOAT_EQ(w.GetLinearVelocity(id).x, 4.0f) << "the force must be cleared after its step";
    // Three steps at 4 m/s give 0.24 m. The first step counts in full, because velocity is updated
    // before position.
    EXPECT_NEAR(w.GetPose(id).position.x, 4.0f * 0.02f * 3, 1e-5f);

    // Cube of edge 0.8 and mass 1: I = m (0.8^2 + 0.8^2) / 12.
    const float inertia = (0.64f + 0.64f) / 12.0f;
    w.AddTorque(id, {0, 10, 0});
    w.Step();
    // The inertia is about 0.107, so 10 * 0.02 / 0.107 gives roughly 1.875 rad/s. The same value
    // after another step shows that torque is cleared too.
    EXPECT_NEAR(w.GetAngularVelocity(id).y, 10 * 0.02f / inertia, 1e-4f);
    w.Step();
    EXPECT_NEAR(w.GetAngularVelocity(id).y, 10 * 0.02f / inertia, 1e-4f);
}

TEST(PhysicsWorld, GravityAndForcesAddUpInTheSameStep) {
    PhysicsWorld w;
    Material still;
    still.linearDamping = 0;
    BodyDesc d = Cube({0, 5, 0});
    d.material = still;
    BodyId id = w.CreateBody(d);
    w.AddForce(id, {0, -60, 0});
    w.AddForce(id, {0, -40, 0});
    w.Step();
    // The two pushes sum to 100 N downwards, and gravity joins them in the same step: -(100 +
    // 9.81) * 0.02 is about -2.2 m/s.
    EXPECT_NEAR(w.GetLinearVelocity(id).y, -(100 + 9.81f) * 0.02f, 1e-4f);
}

TEST(PhysicsWorld, TeleportKeepsOrClearsVelocity) {
    PhysicsWorld w({0, 0, 0});
    BodyId id = w.CreateBody(Cube({0, 1, 0}));
    struct Case {
        bool keep;
        float expectedSpeed;
    };
    for (Case c : {Case{true, 3.0f}, Case{false, 0.0f}}) {
        // Clears whatever the previous case left behind. The first case keeps its velocity, so
        // without this the second push would start from a moving body.
        w.Teleport(id, {0, 1, 0}, {}, false);
        w.AddForce(id, {150, 0, 0});
        w.AddTorque(id, {0, 5, 0});
        w.Step();
        const Vec3 v = w.GetLinearVelocity(id);
        // 150 N for one step gives 3 m/s; the lower bound leaves room for the default damping.
        ASSERT_GT(v.x, 2.9f);
        const Quat turned = Quat::AngleAxis(90, {0, 0, 1});
        w.Teleport(id, {7, 2, -3}, turned, c.keep);
        Pose p = w.GetPose(id);
        EXPECT_EQ(p.position, Vec3(7, 2, -3));
        EXPECT_NEAR(p.rotation.z, turned.z, 1e-6f);
        EXPECT_NEAR(p.rotation.w, turned.w, 1e-6f);
        EXPECT_NEAR(w.GetLinearVelocity(id).x, c.keep ? v.x : 0.0f, 1e-6f) << "keep=" << c.keep;
        EXPECT_EQ(w.GetAngularVelocity(id).SqrMagnitude() > 0, c.keep);
        w.Step();
        // One more step shows that the kept velocity really moves the body: x becomes about 7.06
        // when kept and stays at 7 when cleared.
        EXPECT_NEAR(w.GetPose(id).position.x, 7 + c.expectedSpeed * 0.02f, 2e-3f) << "keep=" << c.keep;
    }
}

TEST(PhysicsWorld, RestingBodyFallsAsleepAndAPushWakesIt) {
    PhysicsWorld w;
    w.SetDeactivationTime(0.5f);
    AddFloor(w);
    BodyId id = w.CreateBody(Cube({0, 0.4f, 0}));
    EXPECT_FALSE(w.IsAsleep(id));
    int steps = 0;
    // The limit of 500 steps, 10 s, ends the loop for a body that never sleeps, and the assertion
    // after it then reports the failure.
    while (!w.IsAsleep(id) && steps < 500) {
        w.Step();
        ++steps;
    }
    ASSERT_TRUE(w.IsAsleep(id));
    // Bullet counts time below the thresholds and sleeps after 0.5 s of it.
    EXPECT_NEAR(steps * PhysicsWorld::kFixedStep, 0.5f, 0.1f);
    EXPECT_NEAR(w.GetPose(id).position.y, 0.4f, 0.01f);

    w.AddForce(id, {0, 500, 0});
    // Checked before the next Step: AddForce itself has to wake the body, as a sleeping one would
    // not be moved.
    EXPECT_FALSE(w.IsAsleep(id));
    w.Step();
    // 500 N for 0.02 s gives 10 m/s, less about 0.2 for gravity. That lifts the centre from 0.4 to
    // about 0.6 in a single step.
    EXPECT_GT(w.GetLinearVelocity(id).y, 9.0f) << "a sleeping body must take the force, not drop it";
    EXPECT_GT(w.GetPose(id).position.y, 0.5f);
}

TEST(PhysicsWorld, DeactivationTimeBelongsToEachWorld) {
    // Two worlds stepped in turn, one sleeping after 0.3 s, one after 1.5 s.
    PhysicsWorld quick, slow;
    quick.SetDeactivationTime(0.3f);
    slow.SetDeactivationTime(1.5f);
    AddFloor(quick);
    AddFloor(slow);
    BodyId a = quick.CreateBody(Cube({0, 0.4f, 0}));
    BodyId b = slow.CreateBody(Cube({0, 0.4f, 0}));
    // -1 means not asleep yet. A world that never sleeps keeps it and fails the checks below, as
    // -0.02 is far from both times.
    int quickSteps = -1, slowSteps = -1;
    // Counting from 1 makes i the number of steps taken. About 15 and 75 are expected, and 200
    // leaves ample room.
    for (int i = 1; i <= 200; ++i) {
        quick.Step();
        slow.Step();
        if (quickSteps < 0 && quick.IsAsleep(a)) quickSteps = i;
        if (slowSteps < 0 && slow.IsAsleep(b)) slowSteps = i;
    }
    EXPECT_NEAR(quickSteps * 0.02f, 0.3f, 0.1f);
    EXPECT_NEAR(slowSteps * 0.02f, 1.5f, 0.1f);
}

TEST(PhysicsWorld, ZeroHandleAndDestroyedBodiesAreIgnored) {
    PhysicsWorld w;
    // A default-constructed handle names no body, and calls given one must do nothing.
    BodyId none;
    EXPECT_FALSE(w.Exists(none));
    w.AddForce(none, {1, 1, 1});
    w.Teleport(none, {}, {}, false);
    BodyId id = w.CreateBody(Cube({0, 3, 0}));
    EXPECT_TRUE(static_cast<bool>(id));
    w.DestroyBody(id);
    EXPECT_FALSE(w.Exists(id));
    w.AddForce(id, {1, 0, 0});
    w.DestroyBody(id);
    // Steps once after the ignored calls, to show that neither the late force nor the second
    // destroy left anything behind to act on.
    w.Step();
    EXPECT_FALSE(w.Exists(id));
    BodyId next = w.CreateBody(Cube({0, 3, 0}));
    EXPECT_NE(next, id) << "handles are never reused";
}

namespace {

// Six cubes thrown at a walled floor.
struct SixCubes {
    PhysicsWorld w;
    std::vector<BodyId> dice;
    // Every start value depends only on the index, with no random source, so two objects built
    // with the same sleep time begin identically.
    explicit SixCubes(float deactivation) {
        w.SetDeactivationTime(deactivation);
        AddFloor(w);
        for (float x : {-4.0f, 4.0f}) {
            BodyDesc wall;
            wall.kind = BodyKind::Static;
            wall.halfExtents = {0.5f, 3, 10};
            wall.position = {x, 2, 0};
            w.CreateBody(wall);
        }
        // Two layers of three: i % 3 picks the column and i / 3 the layer. Cube 4 starts at x =
        // -0.9, y = 2.4, z = 1.2. The walls' inner faces are at x = -3.5 and 3.5.
        for (int i = 0; i < 6; ++i) {
            BodyId id = w.CreateBody(
                Cube({-2.0f + 1.1f * static_cast<float>(i % 3), 1.5f + 0.9f * static_cast<float>(i / 3),
                      0.3f * static_cast<float>(i)},
                     Quat::Euler(17.0f * static_cast<float>(i), 31.0f * static_cast<float>(i), 11.0f)));
            w.AddForce(id, {150.0f + 20.0f * static_cast<float>(i), -60, 0});
            w.AddTorque(id, {10.0f - 4.0f * static_cast<float>(i), 3.0f * static_cast<float>(i), 0});
            dice.push_back(id);
        }
    }
    // Appends six poses per step in creation order, so the same index in two recordings means the
    // same cube at the same step.
    void Step(std::vector<Pose>& out) {
        w.Step();
        for (BodyId id : dice)
            out.push_back(w.GetPose(id));
    }
};

} // namespace

TEST(PhysicsWorld, SameInputsGiveTheSamePosesEvenWithOtherWorldsAround) {
    std::vector<Pose> a, b, ignored;
    {
        // The inner scope destroys this world before the others are built, so the first recording
        // is made with none of them around.
        SixCubes alone(0.6f);
        for (int s = 0; s < 200; ++s)
            alone.Step(a);
    }
    // Again, with another world with another sleep time stepping in turn.
    SixCubes second(0.6f), other(0.1f);
    for (int s = 0; s < 200; ++s) {
        // Stepped before second each time, so a setting leaking from one world into another would
        // reach the run being compared.
        other.Step(ignored);
        second.Step(b);
    }
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].position, b[i].position) << "pose " << i;
        ASSERT_EQ(a[i].rotation, b[i].rotation) << "pose " << i;
    }
    bool differs = false;
    for (size_t i = 0; i < a.size(); ++i)
        differs = differs || !(ignored[i].position == a[i].position);
    EXPECT_TRUE(differs) << "the other world sleeps sooner, so it must end elsewhere";
}

TEST(PhysicsWorld, FastDiceDoNotPassThroughThinWallsOrTheFloor) {
    // 40 m/s is 0.8 m a step, twice the die and four times the wall.
    struct Case {
        Vec3 start, push;
    };
    // For a 1 kg cube, 2000 N over one step gives 40 m/s. The cases go straight at the wall,
    // straight at the floor, and diagonally towards the edge where they meet, with 28 m/s along
    // each of the two main axes.
    for (Case c : {Case{{-3, 0.41f, 0}, {2000, 0, 0}}, Case{{-2, 3, 2}, {0, -2000, 0}},
                   Case{{-3, 1, 0}, {1400, -1400, 300}}}) {
        PhysicsWorld w;
        AddFloor(w);
        BodyDesc wall;
        wall.kind = BodyKind::Static;
        wall.halfExtents = {0.1f, 3, 10};
        wall.position = {0, 3, 0};
        w.CreateBody(wall);
        BodyId id = w.CreateBody(Cube(c.start, Quat::Euler(10, 20, 30)));
        w.AddForce(id, c.push);
        // Both start beyond any expected value and track the extremes of the whole run, so a die
        // that crosses briefly and comes back is still caught.
        float lowest = 100, furthest = -100;
        for (int i = 0; i < 200; ++i) {
            w.Step();
            const Vec3 p = w.GetPose(id).position;
            lowest = std::min(lowest, p.y);
            furthest = std::max(furthest, p.x);
        }
        EXPECT_LT(furthest, 0.0f) << "through the wall from " << c.start.x << "," << c.start.y;
        // A cube lying flat has its centre at 0.4, so 0.2 allows some overlap at impact but not a
        // pass through the floor. The limit above is the wall's middle plane, x = 0.
        EXPECT_GT(lowest, 0.2f) << "into the floor from " << c.start.x << "," << c.start.y;
    }
}
