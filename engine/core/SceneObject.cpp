/*
 * Keeps the scene tree and drives component lifecycle calls from changes to it. World poses are
 * not cached: they are computed on demand by walking the parent pointers, and world setters
 * convert back into the parent's space. A change that can affect activity compares activeInTree
 * before and after, or checks it once the object is linked, and then runs Activate or Deactivate
 * over the subtree. Those callbacks may change the tree themselves, so links and state flags are
 * updated before a callback runs and activity is checked again after it.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"

namespace Engine {

// ---- Transform ----------------------------------------------------------

Transform* Transform::parent() const noexcept {
    return _owner->_parent ? &_owner->_parent->_transform : nullptr;
}

// Scale applies first, then rotation, then translation. With scale 2, no rotation and position
// (1,0,0), the local point (1,0,0) lands at (3,0,0).
Matrix4 Transform::LocalMatrix() const {
    Matrix4 m = glm::translate(Matrix4(1.0f), localPosition) * glm::toMat4(localRotation);
    return glm::scale(m, localScale);
}

Matrix4 Transform::LocalToWorld() const {
    Matrix4 m = LocalMatrix();
    // Walking upwards, each ancestor's matrix goes on the left, so the root's transform is applied
    // last.
    for (const SceneObject* p = _owner->_parent; p; p = p->_parent) m = p->_transform.LocalMatrix() * m;
    return m;
}

// An object's own rotation and scale do not move its origin, so only the parent's matrix is
// needed.
Vector3 Transform::position() const {
    if (!_owner->_parent) return localPosition;
    return Vector3(_owner->_parent->_transform.LocalToWorld() * Vector4(localPosition, 1.0f));
}

void Transform::SetPosition(const Vector3& world) {
    if (!_owner->_parent) {
        localPosition = world;
        return;
    }
    // The inverse exists only while no ancestor has a zero scale component.
    localPosition = Vector3(glm::inverse(_owner->_parent->_transform.LocalToWorld()) * Vector4(world, 1.0f));
}

Quaternion Transform::rotation() const {
    Quaternion q = localRotation;
    for (const SceneObject* p = _owner->_parent; p; p = p->_parent) q = p->_transform.localRotation * q;
    return q;
}

void Transform::SetRotation(const Quaternion& world) {
    if (!_owner->_parent) {
        localRotation = world;
        return;
    }
    localRotation = glm::inverse(_owner->_parent->_transform.rotation()) * world;
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (const SceneObject* p = _owner->_parent; p; p = p->_parent) s *= p->_transform.localScale;
    return s;
}

Vector3 Transform::TransformPoint(const Vector3& local) const { return Vector3(LocalToWorld() * Vector4(local, 1.0f)); }

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(glm::inverse(LocalToWorld()) * Vector4(world, 1.0f));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& up) {
    const Vector3 dir = worldPoint - position();
    // Compares the squared length, so a target closer than about 1e-6 leaves the rotation as it
    // was instead of resetting it.
    if (glm::dot(dir, dir) < 1e-12f) return;
    SetRotation(LookRotation(dir, up));
}

int Transform::childCount() const noexcept { return static_cast<int>(_owner->_children.size()); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &_owner->_children[static_cast<size_t>(index)]->_transform;
}

// An empty path yields this transform. At each level the first child with a matching name is taken
// and there is no backtracking: with two children "a", the path "a/b" searches only the first.
Transform* Transform::Find(std::string_view path) const {
    const SceneObject* cur = _owner;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (const auto& c : cur->_children)
            if (c->name == part) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(&cur->_transform);
}

Transform* Transform::root() const {
    SceneObject* o = _owner;
    while (o->_parent) o = o->_parent;
    return &o->_transform;
}

// The list that owns the object: its parent's children or, for a root, its scene's roots. It is
// null for an object with neither, such as a detached template. The cast gives write access to
// what the public accessors expose as read-only.
static std::vector<std::unique_ptr<SceneObject>>* SiblingList(SceneObject* o) {
    if (o->parentObject()) return const_cast<std::vector<std::unique_ptr<SceneObject>>*>(&o->parentObject()->children());
    if (o->scene()) return const_cast<std::vector<std::unique_ptr<SceneObject>>*>(&o->scene()->roots());
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    auto* list = SiblingList(_owner);
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == _owner) return static_cast<int>(i);
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto* list = SiblingList(_owner);
    if (!list) return;
    int cur = GetSiblingIndex();
    // The index is the final position, counted after removal. In A B C D, moving A to 2 leaves B C
    // D, then gives B C A D.
    index = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    auto moved = std::move((*list)[static_cast<size_t>(cur)]);
    list->erase(list->begin() + cur);
    list->insert(list->begin() + index, std::move(moved));
    ++SceneObject::_parentChanges;  // the tree's shape changed
}

// The huge index is clamped to the last position.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

void Transform::SetParent(Transform* newParentT, bool worldPositionStays) {
    SceneObject* newParent = newParentT ? newParentT->_owner : nullptr;
    SceneObject* self = _owner;
    if (newParent == self->_parent) return;
    // The walk starts at the new parent itself, so making an object its own parent is refused too.
    // A cycle would make the upward loops run forever.
    for (SceneObject* p = newParent; p; p = p->_parent)
        if (p == self) {
            Log::Error("SetParent: \"" + self->Path() + "\" cannot become a child of its own descendant");
            return;
        }
    // World pose and activity depend on the parent chain, so they must be read before it changes.
    const Vector3 wp = position();
    const Quaternion wr = rotation();
    const Vector3 ws = lossyScale();
    const bool wasActive = self->activeInTree();

    // Take ownership out of the old owner.
    std::unique_ptr<SceneObject> owned;
    // Must run while _parent still names the old parent, because SiblingList uses it to find the
    // owning list.
    auto* oldList = SiblingList(self);
    if (oldList) {
        auto it = std::find_if(oldList->begin(), oldList->end(), [&](auto& p) { return p.get() == self; });
        if (it != oldList->end()) {
            owned = std::move(*it);
            oldList->erase(it);
        }
    }
    if (!owned) {
        Log::Error("SetParent: \"" + self->name + "\" has no owner to move from");
        return;
    }
    self->_parent = newParent;
    ++SceneObject::_parentChanges;
    // Detaching to a root keeps the current scene; a new parent brings its own.
    Scene* targetScene = newParent ? newParent->_scene : self->_scene;
    if (newParent) newParent->_children.push_back(std::move(owned));
    else if (targetScene) targetScene->_roots.push_back(std::move(owned));
    else {
        Log::Error("SetParent: \"" + self->name + "\" lost its owner");
        owned.release();  // cannot happen for live objects; keep memory rather than free a tree in use
        return;
    }
    if (targetScene != self->_scene) self->SetSceneRecursive(targetScene);

    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vector3 ps = newParent ? newParent->_transform.lossyScale() : Vector3(1);
        // Divides out the parent's scale: world scale 2 under a parent scaled 4 gives local scale
        // 0.5. An axis where the parent's scale is zero takes the world value, which avoids a
        // division by zero.
        localScale = Vector3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
    }
    // Callbacks come last, when ownership, scene and pose are settled. A move between two active
    // places triggers none.
    const bool nowActive = self->activeInTree();
    if (!wasActive && nowActive) self->Activate();
    else if (wasActive && !nowActive) self->Deactivate();
}

// ---- SceneObject -------------------------------------------------------------

SceneObject::SceneObject(std::string n) : name(std::move(n)), _transform(this) {}

SceneObject::~SceneObject() {
    // Children go first, while this object's components still exist.
    _children.clear();
    _components.clear();
}

bool SceneObject::activeInTree() const noexcept {
    if (!_scene) return false;
    for (const SceneObject* o = this; o; o = o->_parent)
        if (!o->_activeFlag) return false;
    return true;
}

void SceneObject::SetActiveFlag(bool active) {
    if (active == _activeFlag) return;
    // Under an inactive ancestor both results are false, so the flag changes without any callback.
    const bool was = activeInTree();
    _activeFlag = active;
    const bool now = activeInTree();
    if (!was && now) Activate();
    else if (was && !now) Deactivate();
}

// Components run before children. Indexing tolerates callbacks that append to the list: a
// component added meanwhile was already started by AttachComponent, and its flags keep this loop
// from starting it twice.
void SceneObject::Activate() {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_destroyed) continue;
        if (!c->_created) {
            c->_created = true;
            c->OnCreate();
            if (!activeInTree()) return;  // the creation step deactivated or destroyed us
        }
        // Read after OnCreate, so a component that disables itself there gets no OnEnabled. A
        // disabled component is still created.
        if (c->_enabled && !c->_inEnabledState && !c->_destroyed) {
            // Set before OnEnabled, so that a SetEnabled(false) inside it finds the component
            // enabled and undoes the registration.
            c->_inEnabledState = true;
            World::Current().RegisterBehaviour(c);
            c->OnEnabled();
            if (!activeInTree()) return;
        }
    }
    for (size_t i = 0; i < _children.size(); ++i) {
        SceneObject* child = _children[i].get();
        if (child->_activeFlag) child->Activate();
        if (!activeInTree()) return;
        // A child that left during its activation (a persistent manager making
        // itself a root) moved the next sibling into its place: visit that one too.
        if (i < _children.size() && _children[i].get() != child) --i;
    }
}

void SceneObject::Deactivate() {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_inEnabledState) {
            c->_inEnabledState = false;
            World::Current().UnregisterBehaviour(c);
            World::Current().StopRoutinesOf(c);
            c->OnDisabled();
        }
    }
    for (size_t i = 0; i < _children.size(); ++i) {
        SceneObject* child = _children[i].get();
        // A child whose own flag is off was already inactive and has nothing to undo.
        if (child->_activeFlag) child->Deactivate();
    }
}

void SceneObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (auto& c : _children) c->SetSceneRecursive(scene);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The owner is set first because OnCreate may use gameObject() or transform(). On an inactive
    // object no callback runs here; Activate makes the calls later.
    c->_owner = this;
    _components.push_back(std::move(component));
    if (activeInTree()) {
        c->_created = true;
        c->OnCreate();
        if (c->_enabled && activeInTree() && !c->_destroyed) {
            c->_inEnabledState = true;
            World::Current().RegisterBehaviour(c);
            c->OnEnabled();
        }
    }
    return c;
}

SceneObject* SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
    SceneObject* c = child.get();
    c->_parent = this;
    ++_parentChanges;
    _children.push_back(std::move(child));
    // The scene must reach the whole subtree before the activity test, since an object without a
    // scene counts as inactive.
    c->SetSceneRecursive(_scene);
    if (c->activeInTree()) c->Activate();
    return c;
}

void SceneObject::RemoveComponent(Component* c) {
    auto it = std::find_if(_components.begin(), _components.end(), [&](auto& p) { return p.get() == c; });
    // Erasing destroys the component without calling OnDisabled or OnDestroy. A pointer not in the
    // list is ignored.
    if (it != _components.end()) _components.erase(it);
}

std::string SceneObject::Path() const {
    std::string p = name;
    // Built from the leaf upwards: "C", then "B/C", then "A/B/C".
    for (const SceneObject* o = _parent; o; o = o->_parent) p = o->name + "/" + p;
    return p;
}

// ---- Component ------------------------------------------------------------------

Component::~Component() = default;

void Component::SetEnabled(bool e) {
    if (_enabled == e) return;
    _enabled = e;
    // The switch is already stored, so on an inactive object it takes effect at the next Activate.
    // Unlike Deactivate, this method does not call StopRoutinesOf.
    if (!_owner || !_owner->activeInTree() || _destroyed) return;
    if (e && !_inEnabledState) {
        _inEnabledState = true;
        World::Current().RegisterBehaviour(this);
        OnEnabled();
    } else if (!e && _inEnabledState) {
        _inEnabledState = false;
        World::Current().UnregisterBehaviour(this);
        OnDisabled();
    }
}

std::string Component::TypeName() const {
    if (const TypeInfo* t = TypeRegistry::FindFor(*this)) return t->name;
    // This name is implementation-defined and may be mangled, so it suits messages rather than
    // lookups.
    return typeid(*this).name();
}

RoutineHandle Component::StartRoutine(Routine routine) { return World::Current().StartRoutine(this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle handle) { World::Current().StopRoutine(handle); }
void Component::StopAllRoutines() { World::Current().StopRoutinesOf(this); }

// ---- Scene ----------------------------------------------------------------------

SceneObject* Scene::AddRoot(std::unique_ptr<SceneObject> root) {
    SceneObject* r = root.get();
    r->_parent = nullptr;
    // The scene pointer is not set here, so a freshly built root stays inactive and receives no
    // callbacks yet.
    _roots.push_back(std::move(root));
    return r;
}

SceneObject* Scene::FindRoot(std::string_view n) const {
    for (const auto& r : _roots)
        if (r->name == n) return r.get();
    return nullptr;
}

SceneObject* Scene::Find(std::string_view path) const {
    size_t slash = path.find('/');
    SceneObject* root = FindRoot(path.substr(0, slash));
    // Without a slash the root is the answer. "Root/" also gives the root, because Transform::Find
    // returns its start for an empty rest.
    if (!root || slash == std::string_view::npos) return root;
    Transform* t = root->transform().Find(path.substr(slash + 1));
    return t ? t->gameObject() : nullptr;
}

const char* StepName(FrameStep s) noexcept {
    const int i = static_cast<int>(s);
    // The range check comes before the table access, so a value cast from outside the enum yields
    // "?".
    return i >= 0 && i < kFrameStepCount ? kFrameSteps[i].name : "?";
}

}  // namespace Engine
