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
        .restitution = 0.7f,
        .linearDamping = 0.2f,
        .angularDamping = 0.6f,
        .sleepLinearThreshold = 0.15f,
        .sleepAngularThreshold = 0.25f,
    };
    // Floor and sheet: Bullet multiplies the two bodies' values, so a die on
    // the cloth slides with 0.14 and bounces with 0.07, too little grip for a
    // die to stay leaning on a wall or another die; two dice slide off each
    // other with 0.12 and bounce apart with 0.49 instead of leaning.
    static constexpr physics::Material kCloth{
        .friction = 0.4f,
        .restitution = 0.1f,
    };
    static constexpr physics::Material kWall{
        .friction = 0.3f,
        .restitution = 0.6f,
    };
    // Seconds below the sleeping thresholds before a die is put to sleep.
    static constexpr float kDeactivationTime = 0.6f;
};

} // namespace velkoda::table
