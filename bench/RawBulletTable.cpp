/*
 * Repeats the rig's table and throws directly on Bullet, as a baseline for the cost of the
 * wrapper. The constructor adds the table, Throw adds dice and sets the old ones aside, and Step
 * removes those before it simulates. One running index numbers the boxes in the order they are
 * made.
 */
#include "RawBulletTable.h"

namespace velkoda::bench {

using physics::detail::FromBt;
using physics::detail::ToBt;

RawBulletTable::RawBulletTable(const std::vector<physics::BodyDesc>& table, float deactivationTime)
    : bullet_({0, -9.81f, 0}), deactivationTime_(deactivationTime) {
    for (const auto& d : table)
        table_.push_back(AddBox(bullet_, d, nextIndex_++));
}

RawBulletTable::~RawBulletTable() {
    for (const auto* boxes : {&table_, &leaving_})
        for (const auto& box : *boxes)
            RemoveBox(bullet_, box);
    // Before the first Throw these slots hold no object.
    for (const auto& box : dice_)
        if (box.object) RemoveBox(bullet_, box);
}

void RawBulletTable::Throw(const std::array<DieLaunch, 6>& dice) {
    for (auto& box : dice_)
        if (box.object) leaving_.push_back(std::move(box));
    for (std::size_t k = 0; k < dice.size(); ++k) {
        dice_[k] = AddBox(bullet_, dice[k].body, nextIndex_++);
        btRigidBody* rb = dice_[k].Rigid();
        rb->activate(true);
        rb->applyCentralForce(ToBt(dice[k].force));
        rb->applyTorque(ToBt(dice[k].torque));
    }
}

void RawBulletTable::Step() {
    // The old dice go before the simulation, so the new ones cannot hit them.
    for (const auto& box : leaving_)
        RemoveBox(bullet_, box);
    leaving_.clear();
    bullet_.Step(deactivationTime_);
}

physics::Pose RawBulletTable::DiePose(int die) const {
    const btTransform& t = dice_[static_cast<std::size_t>(die)].object->getWorldTransform();
    return {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

} // namespace velkoda::bench
