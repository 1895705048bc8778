// Contact-begin and trigger-enter events: when they fire, how often, with
// which velocity, and bodies destroyed or made while the events are handled.
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velkoda;
using namespace velkoda::physics;

namespace {

// Steps small scenes of boxes and reads the contact and trigger lists after each step, counting
// events and checking their handles, user values and velocities. Box fills a description from half
// extents and a centre, and Scene adds a static floor. The user values tell the tests which bodies
// met. Event lists are read between one Step and the next, and the last test also creates and
// destroys bodies while walking them.
BodyDesc Box(BodyKind kind, Vec3 half, Vec3 at, std::uint64_t user) {
    BodyDesc d;
    d.kind = kind;
    d.halfExtents = half;
    d.position = at;
    d.userData = user;
    return d;
}

// The gaps leave room for offsets: kDie + i gives 200 to 203 for four dice, and kOther + 9 is 409,
// so no two roles share a value.
constexpr std::uint64_t kFloor = 100, kDie = 200, kZone = 300, kOther = 400;

struct Scene {
    PhysicsWorld w;
    // Centre at -0.5 with half height 0.5 puts the top face at y = 0, so a die with half extent
    // 0.4 rests with its centre at 0.4. Being created first, the floor also has the lowest handle
    // in the scene.
    BodyId floor = w.CreateBody(Box(BodyKind::Static, {10, 0.5f, 10}, {0, -0.5f, 0}, kFloor));
};

} // namespace

TEST(PhysicsEvents, ContactBeginsOncePerPairWithThePreImpactVelocity) {
    Scene s;
    // Drop from 2.0 m above the floor: it hits at about sqrt(2 g h).
    BodyDesc d = Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {0, 2.4f, 0}, kDie);
    // Damping would slow the fall below the sqrt(2 g h) value, and a bounce would begin a second
    // contact.
    d.material.linearDamping = 0;
    d.material.restitution = 0;
    BodyId die = s.w.CreateBody(d);

    int events = 0, impactStep = -1;
    ContactEvent first{};
    // 150 steps of 0.02 s are 3 s. The fall takes about 0.64 s, so the rest of the run checks that
    // a resting die stays silent.
    for (int step = 0; step < 150; ++step) {
        s.w.Step();
        for (const ContactEvent& c : s.w.Contacts()) {
            ++events;
            if (impactStep < 0) {
                impactStep = step;
                first = c;
            }
        }
    }
    ASSERT_EQ(events, 1) << "a die resting on the floor must not report new contacts";
    EXPECT_EQ(first.a, s.floor) << "pairs are reported lower handle first";
    EXPECT_EQ(first.b, die);
    EXPECT_EQ(first.userA, kFloor);
    EXPECT_EQ(first.userB, kDie);
    const float expected = std::sqrt(2 * 9.81f * 2.0f);
    // velocity(floor) - velocity(die): the die moves down, so this points up.
    EXPECT_NEAR(first.relativeVelocity.y, expected, 9.81f * 0.02f * 2);
    EXPECT_NEAR(first.relativeVelocity.x, 0, 1e-4f);
    EXPECT_LT(std::fabs(s.w.GetLinearVelocity(die).y), 1.0f) << "the die itself has been stopped by then";
}

TEST(PhysicsEvents, EveryBounceBeginsANewContactAndDiceTouchingCount) {
    Scene s;
    BodyDesc bouncy = Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {0, 3, 0}, kDie);
    bouncy.material.restitution = 0.9f;
    s.w.CreateBody(bouncy);
    BodyDesc floorBouncy = Box(BodyKind::Static, {10, 0.5f, 10}, {0, -0.5f, 0}, kFloor);
    floorBouncy.material.restitution = 0.9f;
    // The default floor is swapped for one with restitution 0.9. s.floor is a dead handle from
    // here on, so the loop below finds the floor by its user value.
    s.w.DestroyBody(s.floor);
    s.w.CreateBody(floorBouncy);
    // A second die resting away from the first, hit by a third from the side.
    BodyId rest = s.w.CreateBody(Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {5, 0.4f, 0}, kOther));
    // Made after rest, so it has the higher handle and appears as b in their shared contact. The
    // faces start 1.2 m apart, and 0.01 m of height keeps it off the floor at first.
    BodyId hitter = s.w.CreateBody(Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {3, 0.41f, 0}, kOther + 1));
    s.w.AddForce(hitter, {300, 0, 0});

    int floorHits = 0, diceHits = 0;
    for (int step = 0; step < 150; ++step) {
        s.w.Step();
        for (const ContactEvent& c : s.w.Contacts()) {
            // Adds 1 only when the other body is the bouncing die; floor contacts of rest and
            // hitter are left out.
            if (c.userA == kFloor || c.userB == kFloor) floorHits += (c.userA == kDie || c.userB == kDie);
            if (c.a == rest && c.b == hitter) {
                ++diceHits;
                EXPECT_GT(c.relativeVelocity.Magnitude(), 3.0f);
            }
        }
    }
    EXPECT_GE(floorHits, 3) << "a bouncing die knocks on every landing";
    EXPECT_EQ(diceHits, 1);
}

TEST(PhysicsEvents, TriggerEntersOncePerEntryAndNeverBlocksOrKnocks) {
    PhysicsWorld w({0, 0, 0});
    BodyId zone = w.CreateBody(Box(BodyKind::Trigger, {1, 1, 1}, {0, 0, 0}, kZone));
    BodyDesc d = Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {-3, 0, 0}, kDie);
    d.material.linearDamping = 0;
    BodyId die = w.CreateBody(d);
    w.AddForce(die, {250, 0, 0}); // 5 m/s: crosses the zone in about 0.5 s

    int enters = 0, contacts = 0;
    int inZoneSteps = 0;
    // The counters live outside the lambda and are never reset, so the expected entries go 1, 2, 3
    // over the whole test.
    auto run = [&](int steps) {
        for (int i = 0; i < steps; ++i) {
            w.Step();
            contacts += static_cast<int>(w.Contacts().size());
            for (const TriggerEvent& t : w.Triggers()) {
                EXPECT_EQ(t.trigger, zone);
                EXPECT_EQ(t.other, die);
                EXPECT_EQ(t.userTrigger, kZone);
                EXPECT_EQ(t.userOther, kDie);
                ++enters;
            }
            // Half extents of 1 and 0.4 overlap while the centres are less than 1.4 apart.
            // Crossing 2.8 m at 5 m/s takes about 28 steps, well over the 10 required.
            if (std::fabs(w.GetPose(die).position.x) < 1.4f) ++inZoneSteps;
        }
    };
    run(100); // through and out the other side
    EXPECT_EQ(enters, 1);
    EXPECT_GT(inZoneSteps, 10);
    EXPECT_GT(w.GetPose(die).position.x, 5.0f) << "a zone has no contact response";
    EXPECT_NEAR(w.GetLinearVelocity(die).x, 5.0f, 1e-4f);

    // The push changes the speed by -10 m/s, turning +5 into -5, so 100 steps carry the die from
    // about x = 7 back to -3.
    w.AddForce(die, {-500, 0, 0}); // back through it: a second entry
    run(100);
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(contacts, 0) << "zone overlaps are not contacts";

    // Resting inside a zone gives no further entries.
    w.Teleport(die, {0.2f, 0, 0}, {}, false);
    // The die was placed in the zone and did not fly in, yet the next step counts an entry. Its
    // velocity was cleared, so it then stays inside.
    run(1);
    EXPECT_EQ(enters, 3);
    run(50);
    EXPECT_EQ(enters, 3);
}

TEST(PhysicsEvents, DestroyingAndCreatingDuringDispatchIsSafe) {
    Scene s;
    // A zone in the air at the side, with a die falling through it.
    BodyId zone = s.w.CreateBody(Box(BodyKind::Trigger, {1, 0.3f, 1}, {6, 2.5f, 0}, kZone));
    BodyId faller = s.w.CreateBody(Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {6, 3.5f, 0}, kOther + 9));
    std::vector<BodyId> dice{faller};
    // Centres at x = -1.5, -0.5, 0.5 and 1.5 leave 0.2 m between dice 0.8 wide, so each lands
    // alone and gives its own floor contact.
    for (int i = 0; i < 4; ++i)
        dice.push_back(
            s.w.CreateBody(Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {1.0f * i - 1.5f, 1.5f, 0}, kDie + i)));

    int contactEvents = 0, zoneEvents = 0;
    std::vector<BodyId> made;
    for (int step = 0; step < 100; ++step) {
        s.w.Step();
        // The event lists stay valid while bodies come and go.
        const auto& contacts = s.w.Contacts();
        // Walks the list by index while bodies are destroyed and created in the loop body, which
        // is the very thing under test.
        for (size_t i = 0; i < contacts.size(); ++i) {
            const ContactEvent& c = contacts[i];
            ++contactEvents;
            for (BodyId dead : {c.a, c.b}) {
                if (dead == s.floor) continue;
                // For the first contact of a step both bodies must still exist. Later ones may
                // name a body that an earlier contact in this same loop destroyed.
                EXPECT_TRUE(s.w.Exists(dead) || i > 0)
                    << "a body destroyed in an earlier step reported a contact";
                s.w.DestroyBody(dead);
                EXPECT_FALSE(s.w.Exists(dead));
                s.w.DestroyBody(dead); // twice is harmless
            }
            // Stops at three. They appear at x = -6, -4.8 and -3.6, clear of each other and of the
            // falling dice.
            if (made.size() < 3)
                made.push_back(s.w.CreateBody(
                    Box(BodyKind::Dynamic, {0.4f, 0.4f, 0.4f}, {-6.0f + 1.2f * made.size(), 2, 0}, kOther)));
        }
        for (const TriggerEvent& t : s.w.Triggers()) {
            ++zoneEvents;
            s.w.DestroyBody(t.trigger);
            s.w.DestroyBody(t.other);
        }
        // Checking b is enough: the floor has the lowest handle, so it can only be a, and b is
        // always a body destroyed above.
        for (const ContactEvent& c : s.w.Contacts()) {
            EXPECT_FALSE(s.w.Exists(c.b)) << "the destroyed die is still in this step's list, marked gone";
        }
    }
    EXPECT_GE(contactEvents, 4);
    EXPECT_FALSE(s.w.Exists(zone)) << "a die fell into the zone and both went";
    EXPECT_GE(zoneEvents, 1);
    for (BodyId id : dice)
        EXPECT_FALSE(s.w.Exists(id));
    ASSERT_FALSE(made.empty());
    for (BodyId id : made) {
        if (!s.w.Exists(id)) continue; // it landed and was destroyed in turn
        EXPECT_LT(s.w.GetPose(id).position.y, 1.0f) << "bodies made during dispatch fall like any other";
    }
}
