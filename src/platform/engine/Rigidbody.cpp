/*
 * Passes a component's pushes and queries to the world's PhysicsGlue, which is looked up anew on
 * every call, so nothing about the body is cached here. Pushes may come before the body exists, as
 * the glue then queues them.
 */
#include "platform/engine/Rigidbody.h"

#include "platform/engine/PhysicsGlue.h"

namespace velkoda {

// Without physics in the world a body is never made: pushes are dropped and
// it reads as standing still, awake.
void Rigidbody::AddForce(Vec3 force) {
    if (auto* glue = PhysicsGlue::Of(GetWorld())) glue->AddForce(Object(), force, false);
}
void Rigidbody::AddTorque(Vec3 torque) {
    if (auto* glue = PhysicsGlue::Of(GetWorld())) glue->AddForce(Object(), torque, true);
}

bool Rigidbody::IsSleeping() const {
    auto* glue = PhysicsGlue::Of(GetWorld());
    const auto body = glue ? glue->BodyOf(Object()) : physics::BodyId{};
    return body && glue->Bodies().IsAsleep(body);
}

Vec3 Rigidbody::Velocity() const {
    auto* glue = PhysicsGlue::Of(GetWorld());
    return glue ? glue->Bodies().GetLinearVelocity(glue->BodyOf(Object())) : Vec3{};
}

Vec3 Rigidbody::AngularVelocity() const {
    auto* glue = PhysicsGlue::Of(GetWorld());
    return glue ? glue->Bodies().GetAngularVelocity(glue->BodyOf(Object())) : Vec3{};
}

void Rigidbody::Stop() {
    auto* glue = PhysicsGlue::Of(GetWorld());
    const auto body = glue ? glue->BodyOf(Object()) : physics::BodyId{};
    if (!body) return;
    const physics::Pose p = glue->Bodies().GetPose(body);
    // Teleporting the body to its own pose with false as the last argument leaves it in place and
    // drops its velocity; PhysicsGlue::Sync passes true to keep it.
    glue->Bodies().Teleport(body, p.position, p.rotation, false);
}

} // namespace velkoda
