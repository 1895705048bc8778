#pragma once
// Bullet as PhysicsWorld sets it up: the world's parts, its one fixed step,
// and how a box of ours becomes Bullet's. For PhysicsWorld.cpp, and for the
// bench that measures the wrapper against Bullet itself on the same bodies.
#include "platform/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btGhostObject.h>
#include <btBulletDynamicsCommon.h>

#include <memory>

namespace velkoda::physics::detail {

// ---- conversions: the one place where our types meet Bullet's ----
inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform ToBt(Vec3 p, Quat q) {
    return btTransform(ToBt(q.Normalized()), ToBt(p));
}

// The default collision configuration, a dynamic AABB tree, the sequential
// impulse solver, and the ghost-pair callback the trigger volumes need.
struct BulletWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btGhostPairCallback ghostPairs;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    explicit BulletWorld(Vec3 gravity);
    // One internal step of exactly PhysicsWorld::kFixedStep, after which
    // Bullet clears the forces. Bullet reads the deactivation time from a
    // global: each world sets its own right before its step (steps run on one
    // thread).
    void Step(float deactivationTime);
};

// A box in Bullet: its shape and its rigid body or ghost object.
struct BulletBox {
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btCollisionObject> object; // btRigidBody or btGhostObject

    // Null for a trigger's ghost object.
    btRigidBody* Rigid() const { return btRigidBody::upcast(object.get()); }
};

// Makes the box `desc` describes, with `userIndex` in its object, and adds
// it to the world.
BulletBox AddBox(BulletWorld& bullet, const BodyDesc& desc, int userIndex);
void RemoveBox(BulletWorld& bullet, const BulletBox& box);

} // namespace velkoda::physics::detail
