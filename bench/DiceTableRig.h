#pragma once
// The dice table in a bare PhysicsWorld, without the engine: floor, sheet,
// walls, lid, the four zones and six dice thrown the way the throw controller
// throws them, with the die's rest check every 2 s. The bench and the seeded
// Monte Carlo use it to measure and tune the physics settings.
#include "RestContact.h"
#include "platform/physics/PhysicsWorld.h"

#include <array>
#include <random>
#include <string>
#include <vector>

namespace velkoda::bench {

struct DieStats {
    float visibleRest = 0; // game seconds after the throw until it last moved visibly
    float asleep = 0;      // game seconds after the throw until it fell asleep for good
    float finalHeight = 0;
    int relaunches = 0;
    bool leftTable = false;
    float minY = 100;  // lowest its origin came (0.4 is lying flat)
    float maxX = -100; // how far towards the Top wall it came
};

struct ThrowStats {
    std::array<DieStats, 6> dice{};
    float allVisibleRest = 0;
    float allAsleep = 0;
    bool settled = false; // all six asleep and flat before the time limit
    int steps = 0;
};

// The settings under test; the defaults are the table's own.
struct RigTuning {
    physics::Material die, cloth, wall;
    float deactivationTime;
    RigTuning();
    // "name=value" with name one of die.friction, die.restitution,
    // die.linearDamping, die.angularDamping, die.sleepLinear, die.sleepAngular,
    // cloth.friction, cloth.restitution, wall.friction, wall.restitution,
    // deactivation. Returns false for an unknown name.
    bool Set(const std::string& assignment);
};

// One die of a throw: the body to make and the push it gets.
struct DieLaunch {
    physics::BodyDesc body;
    Vec3 force, torque;
};

class DiceTableRig {
  public:
    explicit DiceTableRig(unsigned seed, RigTuning tuning = {});

    // The table's bodies in the order they are made: floor, sheet, walls,
    // lid, then the zones.
    std::vector<physics::BodyDesc> TableBodies() const;
    // The six dice of the next throw, drawn from the rig's random numbers
    // (as Throw() draws them).
    std::array<DieLaunch, 6> NextLaunch();
    // Throws six new dice (removing the old ones) like the local table does.
    void Throw();
    // Steps until all six dice are asleep and flat, or maxSeconds pass.
    ThrowStats RunUntilSettled(float maxSeconds = 40.0f);
    // The rest check's push on a die, as if it rested tilted with factor
    // `type` after passing `direction`; for stressing the walls and the lid.
    void Relaunch(int die, float type, const std::string& direction);
    // Puts die i at a pose, at rest.
    void Place(int die, Vec3 at, Quat rotation);
    // One step with the zone and rest-check bookkeeping.
    void Step();

    // Every re-launch of a tilted die so far, by what it rested against and
    // by the zone it last passed (its push).
    const std::array<int, kRestContactNames.size()>& RelaunchCauses() const { return causes_; }
    const std::array<int, 5>& RelaunchTags() const { return tags_; }
    static constexpr std::array<const char*, 5> kTagNames{"Top", "Left", "Right", "Center", "Null"};

    // The zone die i last passed ("Null" before any).
    const std::string& Direction(int die) const { return direction_[static_cast<size_t>(die)]; }

    physics::PhysicsWorld& World() { return world_; }
    const RigTuning& Tuning() const { return tuning_; }
    const std::array<physics::BodyId, 6>& Dice() const { return dice_; }

  private:
    void Shuffle(std::vector<int>& values);
    void RestCheck(int die);

    RigTuning tuning_;
    physics::PhysicsWorld world_;
    std::mt19937 rng_;
    std::vector<int> forceRange_, upTorqueRange_, rightTorqueRange_;
    std::array<physics::BodyId, 6> dice_{};
    std::array<std::string, 6> direction_{};
    std::array<int, 6> relaunches_{};
    std::array<int, kRestContactNames.size()> causes_{};
    std::array<int, 5> tags_{};
    std::vector<std::string> zoneNames_; // by userData - 1000
    int stepsSinceThrow_ = 0;
};

} // namespace velkoda::bench
