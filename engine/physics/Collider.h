// Colliders: the shapes physics queries see.
//
// A collider is a component giving its object a box, a sphere or a capsule,
// placed at `center` in the object's local space and carried by the object's
// transform (position, rotation and the scale of the object and its parents).
// It belongs to the object's layer (`gameObject()->layer`) and, while active
// and enabled, is registered with the world's PhysicsWorld, which every query
// searches. `isTrigger` marks a volume with no collision response (there is no
// dynamics here); queries still find triggers unless asked not to.
//
// Fields may be changed at any time, like the transform: the next query sees
// the change. Content names the types "BoxCollider", "SphereCollider" and
// "CapsuleCollider" with the fields below.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/physics/Geometry.h"

namespace Engine {

class PhysicsWorld;
struct RayHit;

class Collider : public Component {
public:
    Vector3 center{0, 0, 0};  // local units: offset of the shape from the object's origin
    bool isTrigger = false;   // a volume without collision response; queries still find it

    Collider(const Collider&) = default;
    Collider& operator=(const Collider&) = delete;

    [[nodiscard]] ShapeType shapeType() const noexcept { return _type; }
    // The shape where it stands now, computed from the current transforms.
    [[nodiscard]] WorldShape worldShape() const;
    // World axis-aligned box around the shape, as of now.
    [[nodiscard]] Bounds bounds() const { return worldShape().bounds; }
    [[nodiscard]] int layer() const noexcept { return gameObject() ? gameObject()->layer : 0; }
    // Ray against this collider alone (enabled or not), as the world queries test it.
    bool Raycast(const Ray& ray, RayHit& hit, float maxDistance) const;
    // Registered with a PhysicsWorld (active and enabled in a live scene).
    [[nodiscard]] bool IsRegistered() const noexcept { return _world != nullptr; }

protected:
    explicit Collider(ShapeType type) : _type(type) {}
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class PhysicsWorld;
    ShapeType _type;
    PhysicsWorld* _world = nullptr;  // set while registered
    int _slot = -1;                  // record index in _world
};

enum class CapsuleDirection : int { X = 0, Y = 1, Z = 2 };

class BoxCollider final : public Behaviour<BoxCollider, Collider> {
public:
    BoxCollider() : Behaviour(ShapeType::Box) {}
    Vector3 size{1, 1, 1};  // local units, >= 0: edge lengths along the object's axes
};

class SphereCollider final : public Behaviour<SphereCollider, Collider> {
public:
    SphereCollider() : Behaviour(ShapeType::Sphere) {}
    float radius = 0.5f;  // local units, >= 0; scaled by the largest axis of the object's scale
};

class CapsuleCollider final : public Behaviour<CapsuleCollider, Collider> {
public:
    CapsuleCollider() : Behaviour(ShapeType::Capsule) {}
    float radius = 0.5f;  // local units, >= 0; scaled by the larger of the two cross axes
    float height = 2.0f;  // local units, end to end including the caps; below 2 × radius it is a sphere
    CapsuleDirection direction = CapsuleDirection::Y;  // the object's axis the capsule runs along
};

}  // namespace Engine
