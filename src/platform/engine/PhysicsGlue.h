#pragma once
// The world's physics: scene objects with a BoxCollider get a body in one
// PhysicsWorld. Each fixed step: bodies are made for new or re-activated
// objects and removed for inactive ones, transforms moved by game code are
// carried over to their bodies, queued forces are applied, the world steps,
// moving bodies write their poses back, and the step's contact-begin and
// trigger-entry events go out (OnCollisionEnter, OnTriggerEnter on both
// objects, once per pair). Objects destroyed or made in those callbacks are
// handled by the world after dispatch.
#include "platform/engine/World.h"
#include "platform/physics/PhysicsWorld.h"

#include <map>

namespace velkoda {

class PhysicsGlue final : public PhysicsSystem {
  public:
    explicit PhysicsGlue(Vec3 gravity = {0, -9.81f, 0});

    // Gives `world` its physics: the scene builders that make bodies call it.
    // A world that has the glue already keeps it (and its bodies' settings),
    // so a scene built again steps on the same physics.
    static PhysicsGlue& Install(World& world);
    // The glue installed in `world`, or null: a world without it has no
    // bodies and takes no physics step.
    static PhysicsGlue* Of(World& world);

    // How long a body stays below its sleep thresholds before it sleeps.
    void SetDeactivationTime(float seconds) { physics_.SetDeactivationTime(seconds); }

    physics::PhysicsWorld& Bodies() { return physics_; }

    void Step(World& world) override;
    void ObjectDestroyed(GameObject& object) override;
    void SceneUnloaded() override {}

    // For Rigidbody: queued until the object has its body.
    void AddForce(const GameObject& o, Vec3 force, bool torque);
    physics::BodyId BodyOf(const GameObject& o) const;

  private:
    struct Entry {
        GameObject* object = nullptr;
        physics::BodyId body;
        bool dynamic = false;
        Vec3 position{};
        Quat rotation{};
        Vec3 force{}, torque{};
    };
    void Sync(World& world);
    void Dispatch(World& world);
    GameObject* Live(std::uint64_t id) const;

    physics::PhysicsWorld physics_;
    std::map<std::uint64_t, Entry> entries_; // by object id
};

} // namespace velkoda
