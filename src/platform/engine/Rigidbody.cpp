#include "platform/engine/Rigidbody.h"

#include "platform/engine/PhysicsGlue.h"

namespace velkoda {

void Rigidbody::AddForce(Vec3 force) {
    PhysicsGlue::Of(GetWorld()).AddForce(Object(), force, false);
}
void Rigidbody::AddTorque(Vec3 torque) {
    PhysicsGlue::Of(GetWorld()).AddForce(Object(), torque, true);
}

bool Rigidbody::IsSleeping() const {
    auto& glue = PhysicsGlue::Of(GetWorld());
    const auto body = glue.BodyOf(Object());
    return body && glue.Bodies().IsAsleep(body);
}

Vec3 Rigidbody::Velocity() const {
    auto& glue = PhysicsGlue::Of(GetWorld());
    return glue.Bodies().GetLinearVelocity(glue.BodyOf(Object()));
}

Vec3 Rigidbody::AngularVelocity() const {
    auto& glue = PhysicsGlue::Of(GetWorld());
    return glue.Bodies().GetAngularVelocity(glue.BodyOf(Object()));
}

void Rigidbody::Stop() {
    auto& glue = PhysicsGlue::Of(GetWorld());
    const auto body = glue.BodyOf(Object());
    if (!body) return;
    const physics::Pose p = glue.Bodies().GetPose(body);
    glue.Bodies().Teleport(body, p.position, p.rotation, false);
}

} // namespace velkoda
