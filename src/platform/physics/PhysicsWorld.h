#pragma once
// Rigid-body physics behind the game's own types. The engine owns one
// PhysicsWorld per scene; no Bullet type appears in this header.
//
// What it offers: dynamic box bodies with mass, static boxes (floor, walls),
// box trigger volumes, continuous forces and torques integrated for exactly
// one fixed step of 0.02 s, the asleep test, teleporting, and contact-begin
// and trigger-enter events collected during a step and handed out after it,
// once per pair.
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velkoda::physics {

// Opaque handle; 0 is never a valid body.
struct BodyId {
    std::uint32_t value = 0;
    explicit operator bool() const { return value != 0; }
    bool operator==(const BodyId&) const = default;
};

enum class BodyKind { Dynamic, Static, Trigger };

struct Material {
    float friction = 0.5f;
    float restitution = 0.2f;
    float linearDamping = 0.05f;
    float angularDamping = 0.05f;
    // A dynamic body whose speeds stay below both thresholds (m/s, rad/s) for
    // the world's deactivation time falls asleep. Bullet's own defaults.
    float sleepLinearThreshold = 0.8f;
    float sleepAngularThreshold = 1.0f;
};

struct BodyDesc {
    BodyKind kind = BodyKind::Dynamic;
    Vec3 halfExtents{0.5f, 0.5f, 0.5f};
    Vec3 position{};
    Quat rotation{};
    float mass = 1.0f; // ignored for Static and Trigger
    Material material{};
    std::uint64_t userData = 0; // the engine stores its object id here
};

struct Pose {
    Vec3 position{};
    Quat rotation{};
};

// A contact that began during the last step, between a and b. Velocities are
// the pre-impact ones; relativeVelocity is velocity(a) - velocity(b) at the
// contact point.
struct ContactEvent {
    BodyId a, b;
    std::uint64_t userA = 0, userB = 0;
    Vec3 relativeVelocity{};
};

// A body that entered a trigger volume during the last step.
struct TriggerEvent {
    BodyId trigger, other;
    std::uint64_t userTrigger = 0, userOther = 0;
};

class PhysicsWorld {
  public:
    static constexpr float kFixedStep = 0.02f;

    explicit PhysicsWorld(Vec3 gravity = {0, -9.81f, 0});
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    BodyId CreateBody(const BodyDesc& desc);
    // Safe at any time; a body destroyed during event dispatch is removed
    // before the next step and reports no further events.
    void DestroyBody(BodyId id);
    bool Exists(BodyId id) const;

    // Continuous forces of the ordinary kind, in world axes: accumulated until
    // the next Step(), integrated for exactly that one step, then cleared.
    // Pushing a sleeping body wakes it.
    void AddForce(BodyId id, Vec3 force);
    void AddTorque(BodyId id, Vec3 torque);

    Pose GetPose(BodyId id) const;
    Vec3 GetLinearVelocity(BodyId id) const;
    Vec3 GetAngularVelocity(BodyId id) const;
    // Moves the body to a pose; keepVelocity=false also clears its linear and
    // angular velocity. Wakes the body.
    void Teleport(BodyId id, Vec3 position, Quat rotation, bool keepVelocity);
    bool IsAsleep(BodyId id) const;

    // One fixed step of kFixedStep seconds. Events of this step replace those
    // of the previous one.
    void Step();
    const std::vector<ContactEvent>& Contacts() const;
    const std::vector<TriggerEvent>& Triggers() const;

    // How long (game seconds) a body must stay below its sleeping thresholds
    // before it is put to sleep. Each world keeps its own value.
    void SetDeactivationTime(float seconds);
    float DeactivationTime() const;
    // Number of steps taken since the world was made.
    std::uint64_t StepCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace velkoda::physics
