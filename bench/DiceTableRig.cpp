/*
 * Builds a walled table from boxes in a physics world, throws six dice onto it with seeded random
 * pushes and measures how they come to rest. The constructor makes the table once. Throw swaps in
 * new dice from NextLaunch, and RunUntilSettled repeats Step, which moves the world, notes zones
 * and runs the rest check at intervals. Throw comes first, since the stepping code reads the
 * bodies in dice_. Throws and re-launches draw from one generator, so an added or reordered draw
 * changes the later results of a seed.
 */
#include "DiceTableRig.h"

#include "table/DiceThrow.h"
#include "table/TableLayout.h"
#include "table/TablePhysics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velkoda::bench {

using physics::BodyDesc;
using physics::BodyKind;
using table::TablePhysics;

namespace {

// User data tells bodies apart in Step: zones have 1000 to 1003, dice 10 to 15, and the floor,
// walls and lid keep 0. The two ranges must not overlap.
constexpr std::uint64_t kZoneBase = 1000;
constexpr std::uint64_t kDieBase = 10;
constexpr float kSpeed = 1.2f;

const auto& kLaunch = table::TableLayout::kLaunch;
// The playing area inside the walls.
constexpr float kHalfX = table::TableLayout::kHalfX, kHalfZ = table::TableLayout::kHalfZ;
constexpr float kWallY = table::TableLayout::kWallY, kLidY = table::TableLayout::kLidY;

} // namespace

RigTuning::RigTuning()
    : die(TablePhysics::kDie), cloth(TablePhysics::kCloth), wall(TablePhysics::kWall),
      deactivationTime(TablePhysics::kDeactivationTime) {}

// Splits at the first '='. The number is parsed before the name is looked up, so a value that is
// not a number makes std::stof throw, even for an unknown name.
bool RigTuning::Set(const std::string& assignment) {
    const auto eq = assignment.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = assignment.substr(0, eq);
    const float value = std::stof(assignment.substr(eq + 1));
    float* target = name == "die.friction"         ? &die.friction
                    : name == "die.restitution"    ? &die.restitution
                    : name == "die.linearDamping"  ? &die.linearDamping
                    : name == "die.angularDamping" ? &die.angularDamping
                    : name == "die.sleepLinear"    ? &die.sleepLinearThreshold
                    : name == "die.sleepAngular"   ? &die.sleepAngularThreshold
                    : name == "cloth.friction"     ? &cloth.friction
                    : name == "cloth.restitution"  ? &cloth.restitution
                    : name == "wall.friction"      ? &wall.friction
                    : name == "wall.restitution"   ? &wall.restitution
                    : name == "deactivation"       ? &deactivationTime
                                                   : nullptr;
    if (!target) return false;
    *target = value;
    return true;
}

DiceTableRig::DiceTableRig(unsigned seed, RigTuning tuning)
    : tuning_(tuning),
      rng_(seed), forceRange_{100, 142, 90,  160, 200, 180, 50,  140, 210, 150, 160, 115, 162, 185, 105,
                              214, 222, 175, 165, 111, 142, 152, 195, 125, 163, 146, 60,  90,  117, 184},
      upTorqueRange_{-10, -24, -14, 8,  10,  14, -20, 0,  -70, 90,  40,
                     24,  17,  -90, 40, -80, 55, 40,  65, -85, -12, -65},
      rightTorqueRange_{-40,  -20, -122, -120, 55,  0,   -40, 90, 50, 150, 75, -190, 130,
                        -144, 30,  -140, 65,   110, 200, 63,  56, 80, 90,  77, -70} {
    world_.SetDeactivationTime(tuning_.deactivationTime);
    // The order must match the kZoneBase offsets in TableBodies, because Step uses the offset as
    // an index here.
    zoneNames_ = {"Top", "Left", "Right", "Center"};
    for (const BodyDesc& d : TableBodies())
        world_.CreateBody(d);
}

// Only describes the bodies and leaves the world alone, so the raw Bullet table can be built from
// the same list.
std::vector<BodyDesc> DiceTableRig::TableBodies() const {
    std::vector<BodyDesc> bodies;
    auto add = [&](BodyKind kind, Vec3 half, Vec3 at, physics::Material m, std::uint64_t user = 0) {
        BodyDesc d;
        d.kind = kind;
        d.halfExtents = half;
        d.position = at;
        d.material = m;
        d.userData = user;
        bodies.push_back(d);
    };
    add(BodyKind::Static, {8, 0.5f, 6}, {0, -0.5f, 0}, tuning_.cloth);             // Floor
    // Its top face is at y = 0, level with the floor's.
    add(BodyKind::Static, {kHalfX, 0.05f, kHalfZ}, {0, -0.05f, 0}, tuning_.cloth); // Sheet
    const float wallHalfY = 4.5f;
    // Each wall's centre lies its half thickness of 0.5 outside the playing area, which puts the
    // inner face exactly at kHalfX or kHalfZ. The lid's underside is at kLidY in the same way.
    add(BodyKind::Static, {0.5f, wallHalfY, 3}, {kHalfX + 0.5f, kWallY, 0}, tuning_.wall);  // Top
    add(BodyKind::Static, {0.5f, wallHalfY, 3}, {-kHalfX - 0.5f, kWallY, 0}, tuning_.wall); // Bottom
    add(BodyKind::Static, {5, wallHalfY, 0.5f}, {0, kWallY, -kHalfZ - 0.5f}, tuning_.wall); // Right
    add(BodyKind::Static, {5, wallHalfY, 0.5f}, {0, kWallY, kHalfZ + 0.5f}, tuning_.wall);  // Left
    add(BodyKind::Static, {5, 0.5f, 3.5f}, {0, kLidY + 0.5f, 0}, tuning_.wall);             // lid

    // Zones along the walls and one in the middle, from the cloth up to 1.5
    // (user data kZoneBase + the index of their name).
    add(BodyKind::Trigger, {0.6f, 0.75f, kHalfZ}, {kHalfX - 0.6f, 0.75f, 0}, {}, kZoneBase + 0);
    // Left along +Z, Right along -Z (screen-right is -Z), as on the table scene.
    add(BodyKind::Trigger, {kHalfX - 1.2f, 0.75f, 0.45f}, {-1.2f, 0.75f, kHalfZ - 0.45f}, {}, kZoneBase + 1);
    add(BodyKind::Trigger, {kHalfX - 1.2f, 0.75f, 0.45f}, {-1.2f, 0.75f, -kHalfZ + 0.45f}, {}, kZoneBase + 2);
    // Left and Right are 0.9 deep, so this half width of kHalfZ - 0.9 meets their inner edges
    // without overlap.
    add(BodyKind::Trigger, {kHalfX - 1.2f, 0.75f, kHalfZ - 0.9f}, {-1.2f, 0.75f, 0}, {}, kZoneBase + 3);
    return bodies;
}

// Swaps each element with one picked from the whole list. The list must not be empty, or the range
// of the pick would be 0 to -1.
void DiceTableRig::Shuffle(std::vector<int>& values) {
    std::uniform_int_distribution<int> pick(0, static_cast<int>(values.size()) - 1);
    for (size_t i = 0; i < values.size(); ++i)
        std::swap(values[static_cast<size_t>(pick(rng_))], values[i]);
}

std::array<DieLaunch, 6> DiceTableRig::NextLaunch() {
    std::array<DieLaunch, 6> dice;
    for (int i = 0; i < 6; ++i) {
        // The lists are shuffled again for each die and keep their order between throws. Die k
        // then takes element k of each list, so two dice can get the same push.
        Shuffle(forceRange_);
        Shuffle(upTorqueRange_);
        Shuffle(rightTorqueRange_);
        const auto k = static_cast<size_t>(i);
        BodyDesc& d = dice[k].body;
        d.halfExtents = TablePhysics::kDieHalfExtents;
        d.mass = TablePhysics::kDieMass;
        d.material = tuning_.die;
        d.position = kLaunch[i].at;
        // Turned at random like the throw controller's dice.
        std::uniform_int_distribution<int> turn(0, 23);
        d.rotation = Quat::Euler(kLaunch[i].euler.x, kLaunch[i].euler.y, kLaunch[i].euler.z) *
                     table::CubeTurn(turn(rng_));
        d.userData = kDieBase + static_cast<std::uint64_t>(i);
        // Each push has one axis, so the sums are exactly the pushes one by one.
        dice[k].force =
            Vec3::Right() * (static_cast<float>(forceRange_[k]) * kSpeed) + Vec3::Down() * (50 * kSpeed);
        // For example, a force of 100 gives 120 to the right, with 60 down for each die. An up
        // torque of 90 gives 1.2 * 90 / 3 = 36, and a right torque of 200 gives 1.2 * 200 / 5 =
        // 48.
        dice[k].torque = Vec3::Up() * (kSpeed * static_cast<float>(upTorqueRange_[k]) / 3) +
                         Vec3::Right() * (kSpeed * static_cast<float>(rightTorqueRange_[k]) / 5);
    }
    return dice;
}

// Resets what belongs to a single throw: zone, re-launch count and step counter. The totals in
// causes_ and tags_ run on over all throws of the rig.
void DiceTableRig::Throw() {
    for (auto& id : dice_)
        world_.DestroyBody(id);
    const auto launch = NextLaunch();
    for (size_t k = 0; k < 6; ++k) {
        const auto id = world_.CreateBody(launch[k].body);
        world_.AddForce(id, launch[k].force);
        world_.AddTorque(id, launch[k].torque);
        dice_[k] = id;
        direction_[k] = "Null";
        relaunches_[k] = 0;
    }
    stepsSinceThrow_ = 0;
}

void DiceTableRig::RestCheck(int die) {
    const auto k = static_cast<size_t>(die);
    const auto id = dice_[k];
    if (!world_.IsAsleep(id)) return;
    const float y = world_.GetPose(id).position.y;
    float type;
    if (static_cast<double>(y) >= 0.45 && y <= 0.57f)
        type = 0.7f;
    else if (y > 0.57f)
        type = 1.0f;
    else
        return;
    ++relaunches_[k];
    std::array<physics::Pose, 5> others;
    for (size_t i = 0, n = 0; i < 6; ++i)
        if (i != k) others[n++] = world_.GetPose(dice_[i]);
    ++causes_[static_cast<size_t>(
        ClassifyRest(world_.GetPose(id), others, TablePhysics::kDieHalfExtents.x, kHalfX, kHalfZ))];
    // A name that is not found would give index 5, so the index is capped at 4, the "Null" entry.
    const auto tag = std::find(kTagNames.begin(), kTagNames.end(), direction_[k]) - kTagNames.begin();
    ++tags_[static_cast<size_t>(std::min<std::ptrdiff_t>(tag, 4))];
    Relaunch(die, type, direction_[k]);
}

// Keeps the die's last zone, its re-launch count and the step counter, so the next rest check
// still comes at its time after the throw.
void DiceTableRig::Place(int die, Vec3 at, Quat rotation) {
    world_.Teleport(dice_[static_cast<size_t>(die)], at, rotation, false);
}

// The zone picks the sideways push: left, away from the Top wall, for Top and Right, and right for
// Left. After Center or "Null" the die only gets the torque. Calls from outside do not show in the
// re-launch counts, which RestCheck keeps.
void DiceTableRig::Relaunch(int die, float type, const std::string& dir) {
    const auto id = dice_[static_cast<size_t>(die)];
    if (dir == "Top" || dir == "Right") {
        world_.AddForce(id, Vec3::Up() * (500 * type));
        world_.AddForce(id, Vec3::Left() * (180 * type));
    } else if (dir == "Left") {
        world_.AddForce(id, Vec3::Up() * (500 * type));
        world_.AddForce(id, Vec3::Right() * (180 * type));
    }
    // An odd draw turns the die one way and an even one the other, 50 to 49. This draw also shifts
    // the random numbers of the next throw.
    std::uniform_int_distribution<int> r(1, 99);
    if (r(rng_) % 2 == 1)
        world_.AddTorque(id, Vec3::Right() * 50);
    else
        world_.AddTorque(id, Vec3::Left() * 40);
}

void DiceTableRig::Step() {
    world_.Step();
    ++stepsSinceThrow_;
    for (const auto& t : world_.Triggers()) {
        // Skips bodies that are not dice. The lower bound matters because the subtraction below is
        // unsigned. If a die touches several zones in one step, the last one listed stays.
        if (t.userOther < kDieBase || t.userOther >= kDieBase + 6) continue;
        direction_[t.userOther - kDieBase] = zoneNames_[t.userTrigger - kZoneBase];
    }
    // Each die checks every 2 s of its life (100 steps).
    if (stepsSinceThrow_ % 100 == 0)
        for (int i = 0; i < 6; ++i)
            RestCheck(i);
}

// Times count from this call, so they are times after the throw only if it directly follows Throw.
ThrowStats DiceTableRig::RunUntilSettled(float maxSeconds) {
    ThrowStats stats;
    const int maxSteps = static_cast<int>(maxSeconds / physics::PhysicsWorld::kFixedStep);
    const float dt = physics::PhysicsWorld::kFixedStep;
    std::array<int, 6> lastMoving{}, lastAwake{};
    for (int s = 1; s <= maxSteps; ++s) {
        Step();
        bool done = true;
        for (size_t i = 0; i < 6; ++i) {
            const auto id = dice_[i];
            const Vec3 p = world_.GetPose(id).position;
            // The fastest corner of the die: what the eye sees move.
            const float corner = world_.GetLinearVelocity(id).Magnitude() +
                                 world_.GetAngularVelocity(id).Magnitude() * 0.6929f;
            // The factor 0.6929 is about 0.4 * sqrt(3), the distance from centre to corner of a
            // die with half edge 0.4. Adding both speeds gives an upper bound for the corner.
            if (corner > 0.03f) lastMoving[i] = s;
            const bool asleep = world_.IsAsleep(id);
            if (!asleep) lastAwake[i] = s;
            stats.dice[i].maxX = std::max(stats.dice[i].maxX, p.x);
            stats.dice[i].minY = std::min(stats.dice[i].minY, p.y);
            // Out past a wall or the lid, or half into the floor (a die landing
            // hard may sink a few centimetres for a step; minY reports that).
            if (std::fabs(p.x) > kHalfX || std::fabs(p.z) > kHalfZ || p.y < 0.2f || p.y > kLidY) {
                // Reports a die only the first time it is found outside. The flag then stays set,
                // even if the die comes back.
                if (!stats.dice[i].leftTable && std::getenv("VELKODA_RIG_VERBOSE"))
                    std::fprintf(stderr, "die %zu left at step %d: %.2f %.2f %.2f\n", i, s, p.x, p.y, p.z);
                stats.dice[i].leftTable = true;
            }
            // A die asleep but tilted keeps the loop going, so that the rest check can push it.
            // The height limit has to agree with the one in RestCheck.
            done = done && asleep && p.y < 0.45f;
        }
        stats.steps = s;
        if (done) {
            stats.settled = true;
            break;
        }
    }
    for (size_t i = 0; i < 6; ++i) {
        DieStats& d = stats.dice[i];
        d.visibleRest = static_cast<float>(lastMoving[i]) * dt;
        // One step after the last one awake. With steps of 0.02 s, a die last awake in step 149
        // counts as asleep from 3.0 s. A re-launch wakes the die and moves this on.
        d.asleep = static_cast<float>(lastAwake[i] + 1) * dt;
        d.finalHeight = world_.GetPose(dice_[i]).position.y;
        d.relaunches = relaunches_[i];
        stats.allVisibleRest = std::max(stats.allVisibleRest, d.visibleRest);
        stats.allAsleep = std::max(stats.allAsleep, d.asleep);
    }
    return stats;
}

} // namespace velkoda::bench
