/*
 * Ties each object to its place in the tree: parent and child links are plain pointers, while the
 * transform and the components belong to the object itself. Component lookups cast at run time, in
 * the order of attaching, and component copies are matched to their originals by that same order.
 * The inline Component and CloneMap members stand at the end because they need GameObject
 * complete.
 */
#pragma once
// Scene objects: a name, a tag, an active flag (own and in the hierarchy),
// a parent and children, a transform and components.
#include "platform/engine/Component.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velkoda {

class GameObject;

// Position, rotation and scale, local to the parent; world values are
// derived through the parent chain on every read.
class Transform {
  public:
    explicit Transform(GameObject& owner) : owner_(owner) {}

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    void SetLocalRotation(Quat q) { localRotation_ = q; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    // Both setters work only against the parent, so neither disturbs the other and their order is
    // free.
    void SetPositionAndRotation(Vec3 p, Quat q) {
        SetPosition(p);
        SetRotation(q);
    }

    // The axes turn with the world rotation; scale does not stretch them.
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    GameObject& Object() const { return owner_; }
    Transform* Parent() const;

  private:
    // An object's transform is its member, and objects cannot be copied or moved, so this
    // reference holds for the object's whole life.
    GameObject& owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
};

class GameObject {
  public:
    GameObject(World& world, std::uint64_t id, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    std::uint64_t Id() const { return id_; }
    World& GetWorld() const { return world_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool on);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return children_; }
    // Re-parents; by default the world pose is kept.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    GameObject* FindChild(std::string_view name) const; // direct or deeper, depth first
    // This object and its descendants, in hierarchy order (depth first).
    void Walk(const std::function<void(GameObject&)>& visit);

    template <class T, class... Args> T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    Component& AddComponentCopy(const Component& original) {
        auto c = original.Clone();
        Component& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T> T* GetComponent() const {
        // The cast also matches a base class or interface of the component; the first one attached
        // wins.
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // Starts with this object's own components; by default, objects inactive in the hierarchy are
    // left out.
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    bool IsDestroyed() const { return destroyed_; }
    bool SurvivesSceneChange() const { return survives_; }

  private:
    friend class World;
    friend class Transform;
    void Attach(std::unique_ptr<Component> c);
    void PropagateActive(bool wasActive);

    World& world_;
    std::uint64_t id_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    // Once set, changes of the active state no longer reach the world through PropagateActive.
    bool destroyed_ = false;
    bool survives_ = false;
    // Mirrors the parent's children_ list; SetParent changes both sides together, and neither side
    // owns the other.
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    // Declared before the components, so it is still alive while they are destroyed.
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) {
    std::vector<T*> out;
    Walk([&](GameObject& o) {
        // Skips only this object's components; Walk still goes on to the children, which an
        // inactive ancestor makes inactive too.
        if (!includeInactive && !o.ActiveInHierarchy()) return;
        for (auto& c : o.components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    });
    return out;
}

// object_ is set in Attach, after the component is constructed, so these shortcuts must not be
// used in a component's constructor.
inline Transform& Component::GetTransform() const {
    return object_->GetTransform();
}
inline World& Component::GetWorld() const {
    return object_->GetWorld();
}
template <class T> T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

// Turns a pointer to an original component into one to its copy; when its object was not cloned,
// the original itself comes back.
template <class T> T* CloneMap::MapComponent(T* original) const {
    if (!original) return nullptr;
    GameObject* from = &original->Object();
    GameObject* to = Map(from);
    if (to == from) return original;
    // Same position among the components of the copy.
    const auto& fc = from->Components();
    // The copy must hold its components in the same order: an original at index 2 gives the copy's
    // index 2. The cast yields null if an unrelated type sits there.
    for (std::size_t i = 0; i < fc.size(); ++i)
        if (fc[i].get() == original) return dynamic_cast<T*>(to->Components()[i].get());
    return nullptr;
}

// Shows or hides an object a scene may leave out (an optional field of a
// component): nothing happens for a missing one.
inline void SetActive(GameObject* object, bool active) {
    if (object) object->SetActive(active);
}

} // namespace velkoda
