#pragma once
// Physics settings of the dice and the table, shared by the table scenes and
// the physics bench. Why these values, and what they measure: docs/physics.md.
#include "platform/physics/PhysicsWorld.h"

namespace velkoda::table {

struct TablePhysics {
    // Die: a cube of edge 0.8 and mass 1, origin at its centre, so one lying
    // flat on the floor (top face at y = 0) has its origin at 0.4.
    static constexpr Vec3 kDieHalfExtents{0.4f, 0.4f, 0.4f};
    static constexpr float kDieMass = 1.0f;

    static constexpr physics::Material kDie{
        .friction = 0.35f,
        .restitution = 0.5f,
        .linearDamping = 0.05f,
        .angularDamping = 0.1f,
        .sleepLinearThreshold = 0.15f,
        .sleepAngularThreshold = 0.25f,
    };
    // Floor and sheet: Bullet multiplies the two bodies' values, so a die on
    // the cloth slides with 0.2 and bounces with 0.2; two dice slide off
    // each other with 0.12 instead of leaning.
    static constexpr physics::Material kCloth{
        .friction = 0.57f,
        .restitution = 0.4f,
    };
    static constexpr physics::Material kWall{
        .friction = 0.3f,
        .restitution = 0.6f,
    };
    // Seconds below the sleeping thresholds before a die is put to sleep.
    static constexpr float kDeactivationTime = 0.6f;
};

} // namespace velkoda::table
