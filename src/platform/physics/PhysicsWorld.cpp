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
#include <set>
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

using PairKey = std::pair<std::uint32_t, std::uint32_t>;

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

    std::map<std::uint32_t, std::unique_ptr<Body>> bodies; // ordered: removal and snapshots repeat exactly
    std::uint32_t nextId = 1;
    float deactivationTime = 2.0f;
    std::uint64_t steps = 0;

    std::set<PairKey> touching;   // contact pairs with manifold points after the last step
    std::set<PairKey> insideZone; // (trigger, other) pairs inside after the last step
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
        for (auto& [id, body] : bodies) {
            if (body->kind != BodyKind::Dynamic) continue;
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
    const BodyId id = body->id;
    impl_->bodies.emplace(id.value, std::move(body));
    return id;
}

void PhysicsWorld::DestroyBody(BodyId id) {
    // Only marked here: the events being dispatched may still name it, and
    // Bullet is left alone until the next step.
    if (auto* body = impl_->Find(id)) body->dead = true;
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
    for (auto it = w.bodies.begin(); it != w.bodies.end();) {
        if (it->second->dead) {
            detail::RemoveBox(w.bullet, it->second->box);
            it = w.bodies.erase(it);
        } else {
            ++it;
        }
    }
    w.Snapshot();
    // A force added since the last Step() acts for exactly this one step.
    w.bullet.Step(w.deactivationTime);
    ++w.steps;
    w.CollectEvents();
}

void PhysicsWorld::Impl::CollectEvents() {
    contacts.clear();
    triggers.clear();
    std::set<PairKey> nowTouching, nowInside;

    const int count = bullet.dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold* man = bullet.dispatcher.getManifoldByIndexInternal(i);
        if (man->getNumContacts() == 0) continue;
        auto ia = static_cast<std::uint32_t>(man->getBody0()->getUserIndex());
        auto ib = static_cast<std::uint32_t>(man->getBody1()->getUserIndex());
        auto fa = bodies.find(ia), fb = bodies.find(ib);
        if (fa == bodies.end() || fb == bodies.end()) continue;
        Body* a = fa->second.get();
        Body* b = fb->second.get();

        if (a->kind == BodyKind::Trigger || b->kind == BodyKind::Trigger) {
            if (a->kind == BodyKind::Trigger && b->kind == BodyKind::Trigger) continue;
            if (b->kind == BodyKind::Trigger) std::swap(a, b);
            const PairKey key{a->id.value, b->id.value};
            // Entering needs real overlap; staying only needs the manifold to
            // keep its points, so a die resting on a zone edge does not
            // enter again and again.
            bool overlapping = false;
            for (int p = 0; p < man->getNumContacts(); ++p)
                overlapping = overlapping || man->getContactPoint(p).getDistance() <= 0;
            if (insideZone.count(key)) {
                nowInside.insert(key);
            } else if (overlapping) {
                nowInside.insert(key);
                triggers.push_back({a->id, b->id, a->user, b->user});
            }
            continue;
        }

        if (a->id.value > b->id.value) std::swap(a, b);
        const PairKey key{a->id.value, b->id.value};
        if (!nowTouching.insert(key).second || touching.count(key)) continue;
        btVector3 point(0, 0, 0);
        for (int p = 0; p < man->getNumContacts(); ++p)
            point += man->getContactPoint(p).getPositionWorldOnB();
        point /= btScalar(man->getNumContacts());
        const btVector3 rel = PreVelocityAt(*a, point) - PreVelocityAt(*b, point);
        contacts.push_back({a->id, b->id, a->user, b->user, FromBt(rel)});
    }
    touching.swap(nowTouching);
    insideZone.swap(nowInside);

    // A stable order, whatever order the dispatcher keeps its manifolds in.
    std::sort(contacts.begin(), contacts.end(), [](const ContactEvent& l, const ContactEvent& r) {
        return std::pair(l.a.value, l.b.value) < std::pair(r.a.value, r.b.value);
    });
    std::sort(triggers.begin(), triggers.end(), [](const TriggerEvent& l, const TriggerEvent& r) {
        return std::pair(l.trigger.value, l.other.value) < std::pair(r.trigger.value, r.other.value);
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
