#pragma once
// The base of every behaviour component. A component lives on one scene
// object and is called by the world in the frame order written down in
// docs/frame-order.md. Only components of active objects are called.
#include "platform/engine/Routine.h"

#include "platform/math/Math.h"
#include <initializer_list>
#include <string_view>

#include <memory>
#include <string>
#include <unordered_map>

namespace velkoda {

class GameObject;
class World;
class Transform;

// A contact that began this physics step, seen from the receiving object.
struct Collision {
    GameObject* other = nullptr;
    Vec3 relativeVelocity{};
};

// A pointer event in canvas units (the 540-wide logical screen).
struct PointerData {
    float x = 0, y = 0;
    int pointerId = 0;
};

// Maps the objects of a template to their copies while an object is cloned,
// so that a copy's references to its own children point at the new children.
class CloneMap {
  public:
    void Add(const GameObject* from, GameObject* to) { map_[from] = to; }
    // The copy of `original` when it was part of the cloned hierarchy, else
    // `original` itself (a reference to something outside stays as it was).
    GameObject* Map(GameObject* original) const;
    Transform* Map(Transform* original) const;
    template <class T> T* MapComponent(T* original) const;

  private:
    std::unordered_map<const GameObject*, GameObject*> map_;
};

class Component {
  public:
    Component() = default;
    Component(const Component& o) : enabled(o.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Lifecycle, in this order for a new component of an active object:
    // Awake, OnEnable, then Start before its first frame.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void EndOfFrame() {}
    virtual void OnDestroy() {}

    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(GameObject& /*other*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

    // Pointer routing: the topmost object under the pointer whose component
    // says it handles pointers receives down, up and click.
    virtual bool HandlesPointer() const { return false; }
    // Catches pointer presses without handling them (an opaque overlay).
    virtual bool BlocksPointer() const { return HandlesPointer(); }
    virtual void OnPointerDown(const PointerData&) {}
    virtual void OnPointerUp(const PointerData&) {}
    virtual void OnPointerClick(const PointerData&) {}
    virtual void OnPointerDrag(const PointerData&) {}

    // Text entry: a pointer press on an object whose component accepts text
    // gives it the keyboard focus until a press lands elsewhere.
    virtual bool AcceptsText() const { return false; }
    virtual void OnFocus(bool /*focused*/) {}
    virtual void OnText(const std::string& /*utf8*/) {}
    virtual void OnKey(int /*key*/) {}

    virtual std::unique_ptr<Component> Clone() const = 0;
    // Called on a copy after the whole hierarchy was cloned.
    virtual void OnCloned(const CloneMap&) {}

    GameObject& Object() const { return *object_; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    template <class T> T* GetComponent() const;

    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);

    // A field the scene must set for the component to work.
    struct RequiredField {
        std::string_view name;
        bool set;
        template <class T>
        RequiredField(std::string_view n, const T* value) : name(n), set(value != nullptr) {}
        RequiredField(std::string_view n, bool isSet) : name(n), set(isSet) {}
    };
    // Called from Start: each required field the scene left unset is
    // reported once, naming the object, the component and the field (an
    // engine notice, and the world's list of wiring problems). A scene that
    // forgets a field is a mistake to see at once, not a control that
    // silently does nothing. True when every field is set.
    bool CheckWiring(std::string_view component, std::initializer_list<RequiredField> fields) const;

    bool enabled = true;

  private:
    friend class GameObject;
    friend class World;
    GameObject* object_ = nullptr;
    bool awoken_ = false;
    bool started_ = false;
};

// Gives a component its copy operation: `class Foo : public Behaviour<Foo>`.
template <class Derived> class Behaviour : public Component {
  public:
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

} // namespace velkoda
