// Bullet behind PhysicsWorld. This file and its detail/BulletWorld.h are the
// only ones that see Bullet: the conversions between our Vec3/Quat and
// Bullet's types live at the header's top.
//
// Implements: dynamic and static boxes, box trigger volumes (ghost objects),
// forces integrated for exactly one 0.02 s step, sleeping, teleporting,
// contact-begin and trigger-enter events, deferred removal.
// Does not implement: other shapes, joints, raycasts, kinematic bodies.
//
// Events are found by comparing the dispatcher's manifolds after each step
// with those of the step before, and relative velocities come from a snapshot
// taken just before the step. Nothing goes through Bullet's process-wide
// contact callbacks, so several worlds in one process never see each other.
#include "platform/physics/PhysicsWorld.h"

#include "platform/physics/detail/BulletWorld.h"

#include <algorithm>
#include <map>
#include <utility>

namespace velkoda::physics {

using detail::FromBt;
using detail::ToBt;

namespace detail {

BulletWorld::BulletWorld(Vec3 gravity) {
    world.setGravity(ToBt(gravity));
    broadphase.getOverlappingPairCache()->setInternalGhostPairCallback(&ghostPairs);
}

void BulletWorld::Step(float deactivationTime) {
    gDeactivationTime = deactivationTime;
    world.stepSimulation(PhysicsWorld::kFixedStep, 1, PhysicsWorld::kFixedStep);
}

BulletBox AddBox(BulletWorld& bullet, const BodyDesc& desc, int userIndex) {
    BulletBox box;
    box.shape = std::make_unique<btBoxShape>(ToBt(desc.halfExtents));
    const btTransform start = ToBt(desc.position, desc.rotation);
    const Material& m = desc.material;

    if (desc.kind == BodyKind::Trigger) {
        auto ghost = std::make_unique<btGhostObject>();
        ghost->setCollisionShape(box.shape.get());
        ghost->setWorldTransform(start);
        ghost->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                 btCollisionObject::CF_STATIC_OBJECT);
        ghost->setUserIndex(userIndex);
        bullet.world.addCollisionObject(ghost.get(), btBroadphaseProxy::SensorTrigger,
                                        btBroadphaseProxy::AllFilter & ~btBroadphaseProxy::SensorTrigger &
                                            ~btBroadphaseProxy::StaticFilter);
        box.object = std::move(ghost);
        return box;
    }
    const bool dynamic = desc.kind == BodyKind::Dynamic;
    const btScalar mass = dynamic ? std::max(desc.mass, 1e-4f) : 0.0f;
    btVector3 inertia(0, 0, 0);
    if (dynamic) box.shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, box.shape.get(), inertia);
    info.m_startWorldTransform = start;
    info.m_friction = m.friction;
    info.m_restitution = m.restitution;
    info.m_linearDamping = m.linearDamping;
    info.m_angularDamping = m.angularDamping;
    info.m_linearSleepingThreshold = m.sleepLinearThreshold;
    info.m_angularSleepingThreshold = m.sleepAngularThreshold;
    auto rb = std::make_unique<btRigidBody>(info);
    rb->setUserIndex(userIndex);
    if (dynamic) {
        // A fast die must not step through a floor or wall: sweep it when
        // it moves more than a quarter of its smallest half extent in one step,
        // with the sphere inside the box so the sweep never stops it early.
        const float smallest = std::min({desc.halfExtents.x, desc.halfExtents.y, desc.halfExtents.z});
        rb->setCcdMotionThreshold(0.25f * smallest);
        rb->setCcdSweptSphereRadius(0.95f * smallest);
    }
    bullet.world.addRigidBody(rb.get());
    box.object = std::move(rb);
    return box;
}

void RemoveBox(BulletWorld& bullet, const BulletBox& box) {
    if (auto* rb = box.Rigid())
        bullet.world.removeRigidBody(rb);
    else
        bullet.world.removeCollisionObject(box.object.get());
}

} // namespace detail

namespace {

// Two handles in one number, the first in the high half: ordered as the
// pair (first, second) is.
using PairKey = std::uint64_t;
PairKey Pair(BodyId first, BodyId second) {
    return (PairKey{first.value} << 32) | second.value;
}

} // namespace

struct PhysicsWorld::Impl {
    struct Body {
        BodyId id;
        BodyKind kind = BodyKind::Dynamic;
        std::uint64_t user = 0;
        bool dead = false;
        detail::BulletBox box;
        // State just before the running step, for pre-impact velocities.
        btVector3 preLinear{0, 0, 0}, preAngular{0, 0, 0}, preCentre{0, 0, 0};

        btRigidBody* Rigid() const { return box.Rigid(); }
        btCollisionObject* Object() const { return box.object.get(); }
    };

    detail::BulletWorld bullet;

    std::map<std::uint32_t, std::unique_ptr<Body>> bodies; // ordered: removal repeats exactly
    std::vector<Body*> moving;                             // the dynamic ones, for the snapshot
    std::uint32_t nextId = 1;
    bool anyDead = false; // a body waits for removal at the next step
    float deactivationTime = 2.0f;
    std::uint64_t steps = 0;

    // The pairs of the last step and of this one. Kept from step to step and
    // cleared, never freed: once they have grown to the most pairs a step has
    // had, a step allocates nothing.
    struct Touch {
        PairKey key; // lower handle first
        int manifold;
        Body *a, *b;
    };
    std::vector<PairKey> touching;   // sorted: contact pairs with manifold points after the last step
    std::vector<PairKey> insideZone; // sorted: (trigger, other) pairs inside after the last step
    std::vector<Touch> nowTouching;
    std::vector<PairKey> nowInside;
    std::vector<ContactEvent> contacts;
    std::vector<TriggerEvent> triggers;

    explicit Impl(Vec3 gravity) : bullet(gravity) {}

    ~Impl() {
        for (auto& [id, body] : bodies)
            detail::RemoveBox(bullet, body->box);
    }

    Body* Find(BodyId id) const {
        auto it = bodies.find(id.value);
        return it == bodies.end() || it->second->dead ? nullptr : it->second.get();
    }

    void Snapshot() {
        for (Body* body : moving) {
            auto* rb = body->Rigid();
            body->preLinear = rb->getLinearVelocity();
            body->preAngular = rb->getAngularVelocity();
            body->preCentre = rb->getCenterOfMassPosition();
        }
    }

    btVector3 PreVelocityAt(const Body& body, const btVector3& point) const {
        if (body.kind != BodyKind::Dynamic) return {0, 0, 0};
        return body.preLinear + body.preAngular.cross(point - body.preCentre);
    }

    void CollectEvents();
};

PhysicsWorld::PhysicsWorld(Vec3 gravity) : impl_(std::make_unique<Impl>(gravity)) {}
PhysicsWorld::~PhysicsWorld() = default;

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    auto body = std::make_unique<Impl::Body>();
    body->id = BodyId{impl_->nextId++};
    body->kind = desc.kind;
    body->user = desc.userData;
    body->box = detail::AddBox(impl_->bullet, desc, static_cast<int>(body->id.value));
    body->Object()->setUserPointer(body.get()); // what the step's manifolds lead back to
    const BodyId id = body->id;
    if (desc.kind == BodyKind::Dynamic) impl_->moving.push_back(body.get());
    impl_->bodies.emplace(id.value, std::move(body));
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    // Only marked here: the events being dispatched may still name it, and
    // Bullet is left alone until the next step.
    if (auto* body = impl_->Find(id)) {
        body->dead = true;
        impl_->anyDead = true;
    }
}

bool PhysicsWorld::Exists(BodyId id) const {
    return impl_->Find(id) != nullptr;
}

void PhysicsWorld::AddForce(BodyId id, Vec3 force) {
    auto* body = impl_->Find(id);
    if (!body || body->kind != BodyKind::Dynamic) return;
    body->Rigid()->activate(true);
    body->Rigid()->applyCentralForce(ToBt(force));
}

void PhysicsWorld::AddTorque(BodyId id, Vec3 torque) {
    auto* body = impl_->Find(id);
    if (!body || body->kind != BodyKind::Dynamic) return;
    body->Rigid()->activate(true);
    body->Rigid()->applyTorque(ToBt(torque));
}

Pose PhysicsWorld::GetPose(BodyId id) const {
    auto* body = impl_->Find(id);
    if (!body) return {};
    const btTransform& t = body->Object()->getWorldTransform();
    return {FromBt(t.getOrigin()), FromBt(t.getRotation())};
}

Vec3 PhysicsWorld::GetLinearVelocity(BodyId id) const {
    auto* body = impl_->Find(id);
    return body && body->kind == BodyKind::Dynamic ? FromBt(body->Rigid()->getLinearVelocity()) : Vec3{};
}

Vec3 PhysicsWorld::GetAngularVelocity(BodyId id) const {
    auto* body = impl_->Find(id);
    return body && body->kind == BodyKind::Dynamic ? FromBt(body->Rigid()->getAngularVelocity()) : Vec3{};
}

void PhysicsWorld::Teleport(BodyId id, Vec3 position, Quat rotation, bool keepVelocity) {
    auto* body = impl_->Find(id);
    if (!body) return;
    const btTransform t = ToBt(position, rotation);
    if (auto* rb = body->Rigid()) {
        rb->setCenterOfMassTransform(t);
        if (!keepVelocity) {
            rb->setLinearVelocity({0, 0, 0});
            rb->setAngularVelocity({0, 0, 0});
            rb->setInterpolationLinearVelocity({0, 0, 0});
            rb->setInterpolationAngularVelocity({0, 0, 0});
        }
        if (body->kind == BodyKind::Dynamic) rb->activate(true);
    } else {
        body->Object()->setWorldTransform(t);
        body->Object()->setInterpolationWorldTransform(t);
    }
    impl_->bullet.world.updateSingleAabb(body->Object());
}

bool PhysicsWorld::IsAsleep(BodyId id) const {
    auto* body = impl_->Find(id);
    if (!body) return false;
    // Static boxes and zones never move: they count as resting.
    return body->kind != BodyKind::Dynamic || body->Object()->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::Step() {
    Impl& w = *impl_;
    for (auto it = w.bodies.begin(); w.anyDead && it != w.bodies.end();) {
        if (it->second->dead) {
            detail::RemoveBox(w.bullet, it->second->box);
            std::erase(w.moving, it->second.get());
            it = w.bodies.erase(it);
        } else {
            ++it;
        }
    }
    w.anyDead = false;
    w.Snapshot();
    // A force added since the last Step() acts for exactly this one step.
    w.bullet.Step(w.deactivationTime);
    ++w.steps;
    w.CollectEvents();
}

void PhysicsWorld::Impl::CollectEvents() {
    contacts.clear();
    triggers.clear();
    nowTouching.clear();
    nowInside.clear();
    const auto had = [](const std::vector<PairKey>& sorted, const PairKey& key) {
        return std::binary_search(sorted.begin(), sorted.end(), key);
    };

    btPersistentManifold* const* manifolds = bullet.dispatcher.getInternalManifoldPointer();
    const int count = bullet.dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* man = manifolds[i];
        if (man->getNumContacts() == 0) continue;
        auto* a = static_cast<Body*>(man->getBody0()->getUserPointer());
        auto* b = static_cast<Body*>(man->getBody1()->getUserPointer());
        if (!a || !b) continue;

        if (a->kind == BodyKind::Trigger || b->kind == BodyKind::Trigger) {
            if (a->kind == BodyKind::Trigger && b->kind == BodyKind::Trigger) continue;
            if (b->kind == BodyKind::Trigger) std::swap(a, b);
            const PairKey key = Pair(a->id, b->id);
            // Entering needs real overlap; staying only needs the manifold to
            // keep its points, so a die resting on a zone edge does not
            // enter again and again.
            if (had(insideZone, key)) {
                nowInside.push_back(key);
                continue;
            }
            bool overlapping = false;
            for (int p = 0; p < man->getNumContacts(); ++p)
                overlapping = overlapping || man->getContactPoint(p).getDistance() <= 0;
            if (overlapping) {
                nowInside.push_back(key);
                triggers.push_back({a->id, b->id, a->user, b->user});
            }
            continue;
        }

        if (a->id.value > b->id.value) std::swap(a, b);
        nowTouching.push_back({Pair(a->id, b->id), i, a, b});
    }

    // A contact begins for a pair that touches now and did not after the last
    // step; where a pair has several manifolds, the first in the dispatcher's
    // order gives the point. In pair order, whatever order the dispatcher
    // keeps its manifolds in.
    std::sort(nowTouching.begin(), nowTouching.end(), [](const Touch& l, const Touch& r) {
        return l.key != r.key ? l.key < r.key : l.manifold < r.manifold;
    });
    for (std::size_t k = 0; k < nowTouching.size(); ++k) {
        const Touch& t = nowTouching[k];
        if ((k > 0 && nowTouching[k - 1].key == t.key) || had(touching, t.key)) continue;
        const btPersistentManifold* man = manifolds[t.manifold];
        btVector3 point(0, 0, 0);
        for (int p = 0; p < man->getNumContacts(); ++p)
            point += man->getContactPoint(p).getPositionWorldOnB();
        point /= btScalar(man->getNumContacts());
        const btVector3 rel = PreVelocityAt(*t.a, point) - PreVelocityAt(*t.b, point);
        contacts.push_back({t.a->id, t.b->id, t.a->user, t.b->user, FromBt(rel)});
    }
    touching.clear();
    for (const Touch& t : nowTouching)
        if (touching.empty() || touching.back() != t.key) touching.push_back(t.key);

    std::sort(nowInside.begin(), nowInside.end());
    nowInside.erase(std::unique(nowInside.begin(), nowInside.end()), nowInside.end());
    insideZone.swap(nowInside);
    std::sort(triggers.begin(), triggers.end(), [](const TriggerEvent& l, const TriggerEvent& r) {
        return Pair(l.trigger, l.other) < Pair(r.trigger, r.other);
    });
}

const std::vector<ContactEvent>& PhysicsWorld::Contacts() const {
    return impl_->contacts;
}
const std::vector<TriggerEvent>& PhysicsWorld::Triggers() const {
    return impl_->triggers;
}

void PhysicsWorld::SetDeactivationTime(float seconds) {
    impl_->deactivationTime = std::max(seconds, 0.0f);
}
float PhysicsWorld::DeactivationTime() const {
    return impl_->deactivationTime;
}
std::uint64_t PhysicsWorld::StepCount() const {
    return impl_->steps;
}

} // namespace velkoda::physics
