/*
 * Keeps physics bodies and scene objects in step, through one map of entries keyed by object id.
 * Step first lets Sync bring the bodies in line with the scene, then advances the simulation,
 * writes dynamic poses back to the transforms and last delivers the events. The position and
 * rotation in an entry are what the transform held after the last exchange; a difference from them
 * is how Sync recognises a move by game code.
 */
#include "platform/engine/PhysicsGlue.h"

#include "platform/engine/BoxCollider.h"
#include "platform/engine/Rigidbody.h"

#include <cmath>
#include <vector>

namespace velkoda {

namespace {

template <class T> T* Enabled(const GameObject& o) {
    T* c = o.GetComponent<T>();
    return c && c->enabled ? c : nullptr;
}

bool WantsBody(const GameObject& o) {
    return !o.IsDestroyed() && o.ActiveInHierarchy() && Enabled<BoxCollider>(o);
}

// Works on a copied list of pointers, so a callback that adds a component does not upset the loop.
// Enabled and active state are read again before each call, so a callback can switch off the ones
// after it.
template <class F> void ForComponents(GameObject& o, F&& f) {
    std::vector<Component*> comps;
    for (auto& c : o.Components())
        comps.push_back(c.get());
    for (Component* c : comps)
        if (c->enabled && o.ActiveInHierarchy()) f(*c);
}

} // namespace

PhysicsGlue::PhysicsGlue(Vec3 gravity) : physics_(gravity) {}

PhysicsGlue& PhysicsGlue::Install(World& world) {
    if (PhysicsGlue* glue = Of(world)) return *glue;
    auto glue = std::make_unique<PhysicsGlue>();
    PhysicsGlue& installed = *glue;
    world.SetPhysics(std::move(glue));
    return installed;
}

PhysicsGlue* PhysicsGlue::Of(World& world) {
    return dynamic_cast<PhysicsGlue*>(world.Physics());
}

physics::BodyId PhysicsGlue::BodyOf(const GameObject& o) const {
    auto it = entries_.find(o.Id());
    return it == entries_.end() ? physics::BodyId{} : it->second.body;
}

// Creates the entry if there is none, so a push can precede the body. Waiting pushes add up: 2 and
// then 3 along one axis reach a new dynamic body as 5.
void PhysicsGlue::AddForce(const GameObject& o, Vec3 force, bool torque) {
    Entry& e = entries_[o.Id()];
    if (!e.object) e.object = const_cast<GameObject*>(&o);
    if (e.body) {
        if (torque)
            physics_.AddTorque(e.body, force);
        else
            physics_.AddForce(e.body, force);
    } else {
        // A body made this frame gets its push at the next step, as it
        // would had it existed already.
        (torque ? e.torque : e.force) += force;
    }
}

void PhysicsGlue::Sync(World& world) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        // Entries without a body stay, since they may hold a waiting push. Erasing an entry also
        // drops its dynamic flag, so an object switched on again starts from a fresh Entry.
        if (e.body && !WantsBody(*e.object)) {
            physics_.DestroyBody(e.body);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    // Bodies are made in creation order of their objects, so a scene comes
    // out the same every run.
    for (GameObject* o : world.AllObjects()) {
        if (!WantsBody(*o)) continue;
        Entry& e = entries_[o->Id()];
        e.object = o;
        const Transform& t = o->GetTransform();
        if (e.body) {
            if (!(t.Position() == e.position) || !(t.Rotation() == e.rotation)) {
                // Moved by game code: the body follows and keeps its velocity.
                e.position = t.Position();
                e.rotation = t.Rotation();
                physics_.Teleport(e.body, e.position, e.rotation, true);
            }
            continue;
        }
        const auto& box = *Enabled<BoxCollider>(*o);
        const Vec3 scale = t.LossyScale();
        physics::BodyDesc d;
        // A mirrored scale would give a negative size, hence fabs: scale -2 with box size 1 gives
        // a half extent of 1. Sync reads shape, material and mass when it makes the body, not on
        // later steps.
        d.halfExtents = Scale({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)}, box.size) * 0.5f;
        d.position = e.position = t.Position();
        d.rotation = e.rotation = t.Rotation();
        d.userData = o->Id();
        d.material.friction = box.friction;
        d.material.restitution = box.restitution;
        const Rigidbody* rb = Enabled<Rigidbody>(*o);
        // The trigger test comes first, so a trigger box with a Rigidbody still becomes a trigger
        // and is not marked dynamic.
        if (box.isTrigger) {
            d.kind = physics::BodyKind::Trigger;
        } else if (rb && !rb->isKinematic) {
            d.kind = physics::BodyKind::Dynamic;
            d.mass = rb->mass;
            d.material.linearDamping = rb->drag;
            d.material.angularDamping = rb->angularDrag;
            d.material.sleepLinearThreshold = rb->sleepLinearThreshold;
            d.material.sleepAngularThreshold = rb->sleepAngularThreshold;
            e.dynamic = true;
        } else {
            d.kind = physics::BodyKind::Static;
        }
        e.body = physics_.CreateBody(d);
        if (e.dynamic) {
            if (e.force.SqrMagnitude() > 0) physics_.AddForce(e.body, e.force);
            if (e.torque.SqrMagnitude() > 0) physics_.AddTorque(e.body, e.torque);
        }
        // Cleared for static and trigger bodies too, whose waiting pushes are dropped.
        e.force = e.torque = Vec3{};
    }
}

void PhysicsGlue::Step(World& world) {
    Sync(world);
    physics_.Step();
    for (auto& [id, e] : entries_) {
        if (!e.dynamic || !e.body) continue;
        const physics::Pose p = physics_.GetPose(e.body);
        Transform& t = e.object->GetTransform();
        t.SetPosition(p.position);
        t.SetRotation(p.rotation);
        // What the transform reads back, so that only game code's moves
        // count as teleports.
        e.position = t.Position();
        e.rotation = t.Rotation();
    }
    Dispatch(world);
}

// Looks objects up by id because a callback may have destroyed one: its entry is then gone or the
// object is flagged, and both give null.
GameObject* PhysicsGlue::Live(std::uint64_t id) const {
    auto it = entries_.find(id);
    if (it == entries_.end() || !it->second.object || it->second.object->IsDestroyed()) return nullptr;
    return it->second.object;
}

void PhysicsGlue::Dispatch(World&) {
    // Copies: a callback may make or remove bodies; the lists stay as they were.
    const std::vector<physics::ContactEvent> contacts = physics_.Contacts();
    const std::vector<physics::TriggerEvent> triggers = physics_.Triggers();
    for (const auto& c : contacts) {
        GameObject* a = Live(c.userA);
        GameObject* b = Live(c.userB);
        if (!a || !b) continue;
        ForComponents(*a, [&](Component& comp) { comp.OnCollisionEnter(Collision{b, c.relativeVelocity}); });
        // The first object's callbacks may have destroyed either one, so both are looked up again
        // before the second is told.
        if (Live(c.userA) && Live(c.userB))
            ForComponents(*b, [&](Component& comp) {
                // The sign flips for the second object: (0, -3, 0) for a becomes (0, 3, 0) for b.
                comp.OnCollisionEnter(Collision{a, -c.relativeVelocity});
            });
    }
    for (const auto& t : triggers) {
        GameObject* zone = Live(t.userTrigger);
        GameObject* other = Live(t.userOther);
        if (!zone || !other) continue;
        ForComponents(*zone, [&](Component& comp) { comp.OnTriggerEnter(*other); });
        if (Live(t.userTrigger) && Live(t.userOther))
            ForComponents(*other, [&](Component& comp) { comp.OnTriggerEnter(*zone); });
    }
}

void PhysicsGlue::ObjectDestroyed(GameObject& object) {
    auto it = entries_.find(object.Id());
    if (it == entries_.end()) return;
    if (it->second.body) physics_.DestroyBody(it->second.body);
    entries_.erase(it);
}

} // namespace velkoda
