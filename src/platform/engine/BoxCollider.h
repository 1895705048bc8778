#pragma once
// A box collider on a scene object. With a Rigidbody on the same object it is
// a moving body; without one it is a static box (floor, walls); with
// isTrigger it is a zone that reports entries and stops nothing. Its body
// lives in the world's physics (PhysicsGlue) while the object is active.
#include "platform/engine/Component.h"

namespace velkoda {

class BoxCollider : public Behaviour<BoxCollider> {
  public:
    Vec3 size{1, 1, 1}; // full edge lengths in the object's local units (scaled by the transform)
    bool isTrigger = false;
    float friction = 0.5f;    // Bullet multiplies the two bodies' values
    float restitution = 0.2f; // bounciness, multiplied likewise
};

} // namespace velkoda
