/*
 * Exposes the collider fields by name and turns a collider into a world-space shape on demand.
 * worldShape works from the current fields and transform at each call, so there is no stored shape
 * to refresh after a change, and Raycast tests that same result. Enabling registers the collider
 * with the current world's PhysicsWorld, and disabling leaves through the _world pointer held
 * while registered.
 */
#include "engine/physics/Collider.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

BK_REGISTER_TYPE(BoxCollider, "BoxCollider") {
    t.Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger).Field("size", &BoxCollider::size, Range{0, 1e5}, "local units");
}

BK_REGISTER_TYPE(SphereCollider, "SphereCollider") {
    t.Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger).Field("radius", &SphereCollider::radius, Range{0, 1e5}, "local units");
}

BK_REGISTER_TYPE(CapsuleCollider, "CapsuleCollider") {
    RegisterEnumNames<CapsuleDirection>(
        {{"X", CapsuleDirection::X}, {"Y", CapsuleDirection::Y}, {"Z", CapsuleDirection::Z}});
    t.Field("center", &Collider::center)
        .Field("isTrigger", &Collider::isTrigger)
        .Field("radius", &CapsuleCollider::radius, Range{0, 1e5}, "local units")
        .Field("height", &CapsuleCollider::height, Range{0, 1e5}, "local units")
        .Field("direction", &CapsuleCollider::direction);
}

WorldShape Collider::worldShape() const {
    const Transform& t = transform();
    Vector3 c;
    Quaternion r;
    Vector3 s;
    if (!gameObject()->parentObject()) {
        // A root: its local pose is its world pose; no matrices needed.
        r = t.localRotation;
        s = t.localScale;
        // Scale, then rotation, then translation: with scale 2, no rotation, centre (0, 1, 0) and
        // position (0, 5, 0), the result is (0, 7, 0).
        c = t.localPosition + r * (s * center);
    } else {
        c = Vector3(t.LocalToWorld() * Vector4(center, 1.0f));
        r = t.rotation();
        s = t.lossyScale();
    }
    // The casts rely on _type matching the concrete class, which each subclass's constructor
    // ensures.
    switch (_type) {
        case ShapeType::Box: return MakeBox(c, r, static_cast<const BoxCollider*>(this)->size, s);
        case ShapeType::Sphere: return MakeSphere(c, static_cast<const SphereCollider*>(this)->radius, s);
        case ShapeType::Capsule: {
            auto* cap = static_cast<const CapsuleCollider*>(this);
            return MakeCapsule(c, r, cap->radius, cap->height, static_cast<int>(cap->direction), s);
        }
    }
    return {};
}

bool Collider::Raycast(const Ray& ray, RayHit& hit, float maxDistance) const {
    // The negated comparison rejects NaN as well as negative distances; zero is allowed.
    if (glm::dot(ray.direction, ray.direction) == 0 || !(maxDistance >= 0)) return false;
    float d;
    Vector3 p, n;
    if (!RayShape(ray, maxDistance, worldShape(), d, p, n)) return false;
    // Written only on success, so a miss leaves the caller's hit untouched.
    hit = RayHit{p, n, d, const_cast<Collider*>(this)};
    return true;
}

void Collider::OnEnabled() { World::Current().GetSystem<PhysicsWorld>().Register(this); }

void Collider::OnDisabled() {
    if (_world) _world->Unregister(this);
}

}  // namespace Engine
