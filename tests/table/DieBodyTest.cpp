// The die: the rest check's decision table, the knock rules and the zone
// tags. Dice are real bodies in a world without gravity, so a die stays
// exactly at the height it is put to rest at.
#include "table/DieBody.h"
#include "platform/engine/BoxCollider.h"
#include "platform/engine/PhysicsGlue.h"
#include "platform/engine/Rigidbody.h"
#include "platform/engine/World.h"
#include "scenes/TableSetup.h"
#include "table/TablePhysics.h"
#include "table/TableZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace velkoda;

namespace {

struct Weightless : ::testing::Test {
    ManualClock clock;
    HeadlessDevice device;
    World world{[this] {
        WorldOptions o;
        o.clock = &clock;
        o.device = &device;
        o.seed = 99;
        return o;
    }()};
    Weightless() {
        world.SetPhysics(std::make_unique<PhysicsGlue>(Vec3{0, 0, 0}));
        PhysicsGlue::Of(world)->SetDeactivationTime(table::TablePhysics::kDeactivationTime);
    }
    GameObject& Die(Vec3 at, std::string name = "Dice 1") {
        auto& d = scenes::BuildDie(world, std::move(name));
        d.GetTransform().SetPosition(at);
        return d;
    }
    void Step() { world.Advance(0.034); } // two frames: exactly one physics step
};

constexpr float kInertia = (0.64f + 0.64f) / 12; // cube of edge 0.8, mass 1

} // namespace

TEST_F(Weightless, RestCheckDecisionTable) {
    struct Case {
        float y;
        const char* direction;
        float type;    // 0: not re-launched
        float sideway; // x push per unit type: -1 towards -X, +1 towards +X, 0 none
    };
    const float justAbove045 = std::nextafter(0.45f, 1.0f);
    const Case cases[] = {
        {0.40f, "Top", 0, 0},            // flat
        {0.45f, "Left", 0, 0},           // the float 0.45f lies below 0.45, compared in double: flat
        {justAbove045, "Top", 0.7f, -1}, //
        {0.5f, "Left", 0.7f, +1},        // leaning
        {0.57f, "Right", 0.7f, -1},      // exactly 0.57, compared in single precision
        {std::nextafter(0.57f, 1.0f), "Right", 1.0f, -1},
        {1.2f, "Top", 1.0f, -1},   // lying on another die
        {0.5f, "Center", 0.7f, 0}, // spin only
        {0.9f, "Null", 1.0f, 0},   // never tagged: spin only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "y=" << c.y << " " << c.direction);
        GameObject& d = Die({0, c.y, 0});
        auto& burst = *d.GetComponent<DieBody>();
        burst.lastZone = c.direction;
        world.Advance(1.0);
        auto& rb = *d.GetComponent<Rigidbody>();
        ASSERT_TRUE(rb.IsSleeping());
        ASSERT_EQ(d.GetTransform().Position().y, c.y);

        EXPECT_EQ(burst.CheckRest(), c.type > 0);
        Step();
        const Vec3 v = rb.Velocity(), w = rb.AngularVelocity();
        if (c.type == 0) {
            EXPECT_TRUE(rb.IsSleeping());
            EXPECT_EQ(v, Vec3{});
        } else {
            EXPECT_FLOAT_EQ(burst.LastRelaunchStrength(), c.type);
            const bool pushed = c.sideway != 0;
            // The push for one step, less at most that step's damping (a die
            // woken by the push may or may not be damped in the same step).
            auto pushedBy = [](float got, float full, float damping) {
                const float keep = std::pow(1 - damping, 0.02f);
                return got <= std::max(full, full * keep) + 0.01f &&
                       got >= std::min(full, full * keep) - 0.01f;
            };
            const float lin = table::TablePhysics::kDie.linearDamping;
            EXPECT_PRED3(pushedBy, v.y, pushed ? 500 * c.type * 0.02f : 0, lin);
            EXPECT_PRED3(pushedBy, v.x, 180 * c.type * 0.02f * c.sideway, lin);
            // +X 50 on an odd draw, -X 40 on an even one; never scaled.
            const bool odd = w.x > 0;
            EXPECT_PRED3(pushedBy, w.x, odd ? 50 * 0.02f / kInertia : -40 * 0.02f / kInertia,
                         table::TablePhysics::kDie.angularDamping);
        }
        world.Destroy(d);
        world.Frame();
    }
}

TEST_F(Weightless, AMovingDieIsLeftAloneAndTheCheckRepeatsEveryTwoSeconds) {
    GameObject& d = Die({0, 0.5f, 0});
    auto& burst = *d.GetComponent<DieBody>();
    burst.lastZone = "Left";
    auto& rb = *d.GetComponent<Rigidbody>();
    rb.AddForce({0, 0, 1}); // drifting: 0.02 m/s, below the sleeping thresholds
    world.Advance(0.1);
    rb.AddForce({0, 0, 100}); // moving for real now
    world.Advance(1.95);      // the 2 s check comes while it moves
    EXPECT_EQ(burst.Relaunches(), 0);
    rb.Stop();
    d.GetTransform().SetPosition({0, 0.5f, 0});
    world.Advance(2.0); // asleep at the 4 s check
    EXPECT_EQ(burst.Relaunches(), 1);
    EXPECT_GT(rb.Velocity().y, 6.0f);
    EXPECT_GT(rb.Velocity().x, 2.0f);
}

TEST_F(Weightless, KnockRules) {
    GameObject& d = Die({0, 3, 0});
    auto& floor = world.CreateObject("Floor");
    auto& sheet = world.CreateObject("Sheet");
    auto& wall = world.CreateObject("TopWall");
    auto& other = Die({5, 3, 0}, "Dice 2");
    world.Frame();
    auto& burst = *d.GetComponent<DieBody>();
    const auto original = burst.knockVolumes;
    struct Case {
        GameObject* other;
        float speed;
        bool muted;
        bool sounds;
    };
    const Case cases[] = {
        {&floor, 5.0f, false, false}, // 5 is not loud enough
        {&floor, std::nextafter(5.0f, 6.0f), false, true},
        {&sheet, 7.0f, false, true},
        {&wall, 9.0f, false, false},  // only the floor and the cloth
        {&other, 9.0f, false, false}, // dice never knock on dice
        {&floor, 9.0f, true, false},  // muted die
    };
    for (const Case& c : cases) {
        device.sounds.clear();
        device.vibrations.clear();
        burst.muted = c.muted;
        const auto before = burst.knockVolumes;
        burst.OnCollisionEnter(Collision{c.other, Vec3{0, c.speed * 0.6f, -c.speed * 0.8f}});
        ASSERT_EQ(device.sounds.size(), c.sounds ? 1u : 0u) << c.other->Name() << " " << c.speed;
        // A knock heard is a knock felt, a short one; the sound toggle stills both.
        ASSERT_EQ(device.vibrations.size(), c.sounds ? 1u : 0u) << c.other->Name() << " " << c.speed;
        if (c.sounds) {
            EXPECT_GE(device.vibrations[0], 10);
            EXPECT_LE(device.vibrations[0], 35);
        }
        if (!c.sounds) {
            EXPECT_EQ(burst.knockVolumes, before) << "no knock, no reshuffle";
            continue;
        }
        EXPECT_EQ(device.sounds[0].clip, "sounds/knock.wav");
        EXPECT_FLOAT_EQ(device.sounds[0].pitch, 1.45f);
        const float base = burst.knockVolumes[0];
        EXPECT_LE(device.sounds[0].volume, base - 0.01f + 1e-6f);
        EXPECT_GE(device.sounds[0].volume, base - 0.4f - 1e-6f);
        auto a = burst.knockVolumes, b = original;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << "the pitch values are reordered, never changed";
    }
}

TEST_F(Weightless, ZonesTagDiceAndTheLastZoneWins) {
    auto zone = [&](std::string name, float x) {
        auto& z = world.CreateObject(std::move(name));
        z.GetTransform().SetPosition({x, 0, 0});
        auto& box = z.AddComponent<BoxCollider>();
        box.size = {1, 2, 2};
        box.isTrigger = true;
        z.AddComponent<TableZone>();
    };
    zone("Left", -1);
    zone("Top", 1);
    zone("Middle", 3); // any other name counts as "Center"
    GameObject& die = Die({-3, 0, 0});
    GameObject& stranger = Die({-3, 0, 1.5f}, "Box"); // not named "Dice": never tagged
    auto& burst = *die.GetComponent<DieBody>();
    EXPECT_EQ(burst.lastZone, "Null");
    // 5 m/s along +X: through all three zones within the 2 s, drag included.
    die.GetComponent<Rigidbody>()->AddForce({250, 0, 0});
    stranger.GetComponent<Rigidbody>()->AddForce({250, 0, 0});
    std::vector<std::string> seen;
    for (int i = 0; i < 120; ++i) {
        world.Advance(1.0 / 60.0);
        if (seen.empty() || seen.back() != burst.lastZone) seen.push_back(burst.lastZone);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Null", "Left", "Top", "Center"}));
    EXPECT_EQ(stranger.GetComponent<DieBody>()->lastZone, "Null");
    // Leaving a zone changes nothing.
    world.Advance(2.0);
    EXPECT_EQ(burst.lastZone, "Center");
}
