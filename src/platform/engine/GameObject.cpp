/*
 * Keeps the object tree consistent: world poses are computed by recursing up the parents, while a
 * change of the active flag or the parent is compared before and after, and the world hears of it
 * only when the object's effective state flips. Components enter through one attach step, which
 * gives them their object before the world is told.
 */
#include "platform/engine/GameObject.h"

#include "platform/engine/World.h"

#include <algorithm>

namespace velkoda {

// --- Transform --------------------------------------------------------------

Transform* Transform::Parent() const {
    return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

Vec3 Transform::Position() const {
    if (auto* p = Parent()) return p->TransformPoint(localPosition_);
    return localPosition_;
}

Quat Transform::Rotation() const {
    // The local turn is applied first, then the parent's; normalising keeps rounding errors from
    // growing along a deep chain.
    if (auto* p = Parent()) return (p->Rotation() * localRotation_).Normalized();
    return localRotation_;
}

Vec3 Transform::LossyScale() const {
    if (auto* p = Parent()) return Scale(p->LossyScale(), localScale_);
    return localScale_;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return Position() + Rotation() * Scale(LossyScale(), local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint in reverse order: offset, rotation, then scale. With an unrotated
    // frame at x = 10 scaled by 2, world x = 14 gives 4 and then 2. An axis of scale 0 has no
    // inverse and yields 0.
    Vec3 d = Rotation().Inverse() * (world - Position());
    Vec3 s = LossyScale();
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

void Transform::SetPosition(Vec3 world) {
    if (auto* p = Parent())
        localPosition_ = p->InverseTransformPoint(world);
    else
        localPosition_ = world;
}

void Transform::SetRotation(Quat world) {
    if (auto* p = Parent())
        localRotation_ = (p->Rotation().Inverse() * world).Normalized();
    else
        localRotation_ = world;
}

// --- CloneMap ---------------------------------------------------------------

GameObject* CloneMap::Map(GameObject* original) const {
    if (!original) return nullptr;
    auto it = map_.find(original);
    // An object that was not cloned maps to itself, so references leading out of the cloned set
    // still point where they did.
    return it == map_.end() ? original : it->second;
}

Transform* CloneMap::Map(Transform* original) const {
    if (!original) return nullptr;
    return &Map(&original->Object())->GetTransform();
}

// --- Component --------------------------------------------------------------

RoutineHandle Component::StartRoutine(Routine routine) {
    return GetWorld().StartRoutine(std::move(routine), object_);
}

void Component::StopRoutine(const RoutineHandle& handle) {
    GetWorld().StopRoutine(handle);
}

bool Component::CheckWiring(std::string_view component, std::initializer_list<RequiredField> fields) const {
    bool all = true;
    for (const RequiredField& f : fields) {
        // No early return, so one call reports every unset field.
        if (f.set) continue;
        all = false;
        World& w = GetWorld();
        w.ReportWiring(w.ActiveSceneName() + ": object \"" + object_->Name() +
                       "\": " + std::string(component) + "." + std::string(f.name) + " is not set");
    }
    return all;
}

// --- GameObject -------------------------------------------------------------

GameObject::GameObject(World& world, std::uint64_t id, std::string name)
    : world_(world), id_(id), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    // Taken before the flag changes. Under an inactive parent the state is false before and after,
    // so the world is not told.
    bool was = ActiveInHierarchy();
    activeSelf_ = on;
    PropagateActive(was);
}

void GameObject::PropagateActive(bool wasActive) {
    bool now = ActiveInHierarchy();
    if (now != wasActive && !destroyed_) world_.ActiveChanged(*this, now);
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == parent_ || parent == this) return;
    for (GameObject* p = parent; p; p = p->parent_)
        if (p == this) return; // would make a cycle
    // Read while the old parent is still linked, since world values come from the parent chain.
    Vec3 pos = transform_.Position();
    Quat rot = transform_.Rotation();
    bool was = ActiveInHierarchy();
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        // The local scale stays as it is, so LossyScale follows the new parent.
        transform_.SetPosition(pos);
        transform_.SetRotation(rot);
    }
    PropagateActive(was);
}

GameObject* GameObject::FindChild(std::string_view name) const {
    for (GameObject* c : children_) {
        // A child's whole subtree is searched before its next sibling, so a deep match under the
        // first child wins over the second child itself.
        if (c->name_ == name) return c;
        if (GameObject* d = c->FindChild(name)) return d;
    }
    return nullptr;
}

void GameObject::Walk(const std::function<void(GameObject&)>& visit) {
    visit(*this);
    // Children may be re-parented by the visitor; walk a copy.
    auto kids = children_;
    for (GameObject* c : kids)
        c->Walk(visit);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
    // Set before ComponentAttached runs, because GetWorld and GetTransform go through this
    // pointer.
    c->object_ = this;
    Component& ref = *c;
    components_.push_back(std::move(c));
    world_.ComponentAttached(ref);
}

} // namespace velkoda
