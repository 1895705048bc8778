#pragma once
// Makes a scene object with a BoxCollider a moving rigid body. Forces and
// torques are continuous forces of the ordinary kind: accumulated until the
// next physics step, integrated for exactly that one 0.02 s step.
//
// Moving the object's transform from game code teleports the body and keeps
// its velocity; the physics step writes the body's pose back to the transform.
#include "platform/engine/Component.h"

namespace velkoda {

class Rigidbody : public Behaviour<Rigidbody> {
  public:
    float mass = 1;
    float drag = 0.05f;                 // linear damping
    float angularDrag = 0.05f;          // angular damping
    float sleepLinearThreshold = 0.8f;  // m/s
    float sleepAngularThreshold = 1.0f; // rad/s
    // Moved only by game code or an animation (the recorded online throws):
    // the body follows its transform, feels no gravity and no forces, and
    // pushes dynamic bodies out of its way.
    bool isKinematic = false;

    // World axes. Pushing a sleeping body wakes it.
    void AddForce(Vec3 force);
    void AddTorque(Vec3 torque);
    // True while the simulation has put the body to rest.
    bool IsSleeping() const;
    Vec3 Velocity() const;
    Vec3 AngularVelocity() const;
    // Stops the body where it is (velocity and spin zero).
    void Stop();
};

} // namespace velkoda
