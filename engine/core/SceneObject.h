// Scene objects, transforms and components.
//
// A SceneObject has a name, a tag, a layer, an active flag, one Transform and
// an ordered list of components; it owns its components and its children
// (roots are owned by their Scene). An object is "live" once it sits in a
// loaded scene: only live objects receive lifecycle calls. Objects built by the
// content loader or kept as templates are not live until placed in a scene.
//
// Lifecycle contracts (see Frame.h for the frame order):
//   OnCreate   once, when the object is first active in a live hierarchy;
//              other components of the object exist, other objects may not
//              have been created yet.
//   OnEnabled   each time the component becomes active and enabled.
//   OnStart    once, before the component's first Update; every object of the
//              scene has had OnCreate by then.
//   Update / AfterUpdate   every frame while active and enabled.
//   OnDisabled  each time it stops being active and enabled (also before destruction).
//   OnDestroy  once, when destroyed, if OnCreate ran.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Engine {

class Component;
class SceneObject;

struct FieldInfo;

namespace Detail {
using FieldList = std::vector<const FieldInfo*>;
// Counts changes of the type registry; a field list found under one count
// is valid while the count stays.
[[nodiscard]] uint64_t FieldRegistryGeneration() noexcept;
// Every registered field of `type`, its own and its registered bases';
// nullptr when `type` is not registered.
[[nodiscard]] const FieldList* RegisteredFields(const std::type_info& type);
// Copies the enabled switch and `fields` from `source` into `copy`, a
// default-constructed object of the same type, then calls copy.OnCloned(source).
void CloneFields(const FieldList& fields, const Component& source, Component& copy);
// Points the references among `fields` of `object` through `remap`.
void RemapFields(const FieldList& fields, Component& object, const std::function<Object*(Object*)>& remap);
}  // namespace Detail
class Scene;
class World;

class Transform {
public:
    explicit Transform(SceneObject* owner) : _owner(owner) {}

    [[nodiscard]] SceneObject* gameObject() const noexcept { return _owner; }

    Vector3 localPosition{0, 0, 0};
    Quaternion localRotation{1, 0, 0, 0};
    Vector3 localScale{1, 1, 1};

    [[nodiscard]] Vector3 position() const;
    void SetPosition(const Vector3& world);
    [[nodiscard]] Quaternion rotation() const;
    void SetRotation(const Quaternion& world);
    [[nodiscard]] Vector3 eulerAngles() const { return ToEulerDegrees(rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerDegrees(degrees)); }
    [[nodiscard]] Vector3 localEulerAngles() const { return ToEulerDegrees(localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { localRotation = EulerDegrees(degrees); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& r) { SetPosition(p); SetRotation(r); }
    // World scale ignoring rotation shear (product of local scales).
    [[nodiscard]] Vector3 lossyScale() const;

    [[nodiscard]] Vector3 forward() const { return rotation() * kForward; }
    [[nodiscard]] Vector3 right() const { return rotation() * kRight; }
    [[nodiscard]] Vector3 up() const { return rotation() * kUp; }

    [[nodiscard]] Matrix4 LocalMatrix() const;
    [[nodiscard]] Matrix4 LocalToWorld() const;
    [[nodiscard]] Matrix4 WorldToLocal() const { return glm::inverse(LocalToWorld()); }
    [[nodiscard]] Vector3 TransformPoint(const Vector3& local) const;
    [[nodiscard]] Vector3 InverseTransformPoint(const Vector3& world) const;
    [[nodiscard]] Vector3 TransformDirection(const Vector3& local) const { return rotation() * local; }
    void LookAt(const Vector3& worldPoint, const Vector3& up = kUp);
    void Translate(const Vector3& worldDelta) { SetPosition(position() + worldDelta); }

    [[nodiscard]] Transform* parent() const noexcept;
    // Reparents; nullptr makes the object a root of its scene. With
    // worldPositionStays the world pose is kept, otherwise the local pose.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    [[nodiscard]] int childCount() const noexcept;
    [[nodiscard]] Transform* GetChild(int index) const;
    // Descendant by "a/b/c" path of names, or nullptr.
    [[nodiscard]] Transform* Find(std::string_view path) const;
    [[nodiscard]] Transform* root() const;
    [[nodiscard]] int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();

private:
    SceneObject* _owner;
};

class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "SceneObject");
    ~SceneObject() override;
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    [[nodiscard]] Transform& transform() noexcept { return _transform; }
    [[nodiscard]] const Transform& transform() const noexcept { return _transform; }

    [[nodiscard]] bool activeFlag() const noexcept { return _activeFlag; }
    // Active itself, every ancestor active, and live in a loaded scene.
    [[nodiscard]] bool activeInTree() const noexcept;
    void SetActiveFlag(bool active);
    [[nodiscard]] bool CompareTag(std::string_view t) const noexcept { return tag == t; }
    [[nodiscard]] bool IsLive() const noexcept { return _scene != nullptr; }
    [[nodiscard]] Scene* scene() const noexcept { return _scene; }
    // Destroy has been requested and not yet carried out.
    [[nodiscard]] bool IsDestroying() const noexcept { return _destroying; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    // Takes ownership of a component made elsewhere (content loader, cloning).
    Component* AttachComponent(std::unique_ptr<Component> component);

    // Takes ownership of a root-less child and appends it; for building trees
    // (content loader, cloning). A live parent brings the child to life.
    SceneObject* AddChild(std::unique_ptr<SceneObject> child);

    template <class T>
    [[nodiscard]] T* Get() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetAll(std::vector<T*>& out) const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Depth first, this object first; inactive objects only when asked.
    template <class T>
    [[nodiscard]] T* GetInChildren(bool includeInactive = false) const {
        if (!includeInactive && !ActiveForSearch()) return nullptr;
        if (T* t = Get<T>()) return t;
        for (const auto& child : _children)
            if (T* t = child->GetInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !ActiveForSearch()) return;
        GetAll<T>(out);
        for (const auto& child : _children) child->GetAllInChildren<T>(out, includeInactive);
    }
    template <class T>
    [[nodiscard]] T* GetInParent() const {
        for (const SceneObject* o = this; o; o = o->_parent)
            if (T* t = o->Get<T>()) return t;
        return nullptr;
    }

    [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const noexcept { return _components; }
    [[nodiscard]] const std::vector<std::unique_ptr<SceneObject>>& children() const noexcept { return _children; }
    [[nodiscard]] SceneObject* parentObject() const noexcept { return _parent; }
    // "Root/Child/Grandchild".
    [[nodiscard]] std::string Path() const;

    // Counts every change of any object's parent (reparenting, adding a
    // child, placing an object under another) and of sibling order: a cache
    // of the tree's shape is good while this stays the same.
    [[nodiscard]] static uint64_t parentChanges() noexcept { return _parentChanges; }

private:
    friend class Transform;
    friend class World;
    friend class Scene;

    static inline uint64_t _parentChanges = 0;

    [[nodiscard]] bool ActiveForSearch() const noexcept { return _scene ? activeInTree() : _activeFlag; }
    // Lifecycle propagation when the object enters or leaves the active hierarchy.
    void Activate();
    void Deactivate();
    void SetSceneRecursive(Scene* scene);
    void RemoveComponent(Component* c);

    Transform _transform;
    bool _activeFlag = true;
    bool _destroying = false;
    SceneObject* _parent = nullptr;
    Scene* _scene = nullptr;
    std::vector<std::unique_ptr<Component>> _components;
    std::vector<std::unique_ptr<SceneObject>> _children;
};

class Component : public Object {
public:
    Component() = default;
    // A copy is unattached, not created, not started, with no routines.
    Component(const Component& other) : Object(other), _enabled(other._enabled) {}
    Component& operator=(const Component&) = delete;
    ~Component() override;

    [[nodiscard]] SceneObject* gameObject() const noexcept { return _owner; }
    [[nodiscard]] Transform& transform() const noexcept { return _owner->transform(); }
    [[nodiscard]] bool enabled() const noexcept { return _enabled; }
    void SetEnabled(bool enabled);
    [[nodiscard]] bool isEnabledInScene() const noexcept { return _inEnabledState; }

    template <class T>
    [[nodiscard]] T* Get() const { return _owner->Get<T>(); }
    template <class T>
    [[nodiscard]] T* GetInChildren(bool includeInactive = false) const {
        return _owner->GetInChildren<T>(includeInactive);
    }

    // Registered type name ("Building"), or the C++ type name when unregistered.
    [[nodiscard]] std::string TypeName() const;

    // Runs the routine now up to its first wait; it ends when finished, when
    // stopped, when this component is destroyed or its object deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Makes an unattached copy of this component: a registered type gets its
    // registered fields and nothing else (see Fields.h), an unregistered one
    // is copy-constructed. Used to clone templates and live objects.
    [[nodiscard]] virtual std::unique_ptr<Component> Clone() const = 0;
    // The registered fields cloning copies and remaps; nullptr when the type is unregistered.
    [[nodiscard]] virtual const Detail::FieldList* ClonedFields() const { return Detail::RegisteredFields(typeid(*this)); }

protected:
    // A clone of `source` (of the same type), its registered fields copied,
    // before it is attached: take what clones share with their source without
    // content authoring it (a loaded resource, a shared material). Live state
    // needs no reset here: a clone starts default-constructed.
    virtual void OnCloned(const Component& source) { (void)source; }

    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnStart() {}
    // The empty defaults tell the world the component has nothing to do each
    // frame, and it is called no more (a battle has thousands of components
    // and few act every frame). An override never calls them.
    virtual void Update() { _defaultHookRan = true; }
    virtual void AfterUpdate() { _defaultHookRan = true; }
    virtual void OnDisabled() {}
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class World;
    friend void Detail::CloneFields(const Detail::FieldList& fields, const Component& source, Component& copy);

    SceneObject* _owner = nullptr;
    bool _enabled = true;
    bool _created = false;
    bool _started = false;
    bool _destroyed = false;
    bool _inEnabledState = false;
    bool _noUpdate = false;       // its Update is the empty default (learnt at its first call)
    bool _noAfterUpdate = false;  // likewise AfterUpdate
    int _updateSlot = -1;         // index in the world's per-frame lists, -1 when not in them
    int _afterUpdateSlot = -1;
    static inline bool _defaultHookRan = false;  // set by the empty Update / AfterUpdate
};

// Gives a component class its Clone(): through the field registry when the
// type is registered, or else its direct base is (an unregistered subclass,
// as tests make, then clones as its base); through its copy constructor
// otherwise.
template <class Derived, class Base = Component>
class Behaviour : public Base {
public:
    using Base::Base;
    [[nodiscard]] std::unique_ptr<Component> Clone() const override {
        static_assert(std::is_default_constructible_v<Derived> || std::is_copy_constructible_v<Derived>,
                      "a component is default-constructible (registered) or copyable");
        const auto& self = static_cast<const Derived&>(*this);
        if constexpr (std::is_default_constructible_v<Derived>) {
            if (const Detail::FieldList* fields = ClonedFields()) {
                auto copy = std::make_unique<Derived>();
                Detail::CloneFields(*fields, self, *copy);
                return copy;
            }
        }
        if constexpr (std::is_copy_constructible_v<Derived>) return std::make_unique<Derived>(self);
        return nullptr;
    }
    [[nodiscard]] const Detail::FieldList* ClonedFields() const override {
        // Looked up once per type and registry change: a battle clones thousands.
        static const Detail::FieldList* fields = nullptr;
        static uint64_t seen = 0;
        if (seen != Detail::FieldRegistryGeneration()) {
            fields = Detail::RegisteredFields(typeid(Derived));
            if (!fields) fields = Detail::RegisteredFields(typeid(Base));
            seen = Detail::FieldRegistryGeneration();
        }
        return fields;
    }
};

}  // namespace Engine
