#pragma once
// The dice table of DiceTableRig on Bullet itself, without PhysicsWorld: the
// same bodies made the same way and in the same order, the same pushes, the
// old dice removed when the next step starts, the same step, and nothing
// else: no pose snapshot, no contact or zone bookkeeping. What the bench
// compares the wrapper's step with.
#include "DiceTableRig.h"
#include "platform/physics/detail/BulletWorld.h"

#include <array>
#include <vector>

namespace velkoda::bench {

class RawBulletTable {
  public:
    RawBulletTable(const std::vector<physics::BodyDesc>& table, float deactivationTime);
    ~RawBulletTable();
    RawBulletTable(const RawBulletTable&) = delete;
    RawBulletTable& operator=(const RawBulletTable&) = delete;

    // Six new dice with their pushes; the old ones leave at the next step.
    void Throw(const std::array<DieLaunch, 6>& dice);
    void Step();
    physics::Pose DiePose(int die) const;

  private:
    physics::detail::BulletWorld bullet_;
    float deactivationTime_;
    int nextIndex_ = 1; // user indexes as PhysicsWorld numbers its bodies
    std::vector<physics::detail::BulletBox> table_, leaving_;
    std::array<physics::detail::BulletBox, 6> dice_;
};

} // namespace velkoda::bench
