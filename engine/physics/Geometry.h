// Shapes in world space and the exact tests physics queries are made of.
//
// A collider is turned into one WorldShape (box, sphere or capsule, already
// placed, rotated and scaled) and every query runs these functions on it:
// the grid only chooses which shapes to test, these decide. Keeping the
// narrow phase in one place is what makes the grid's answers identical to a
// brute-force scan. All functions are pure and allocate nothing.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace Engine {

// A ray; `direction` is unit length when it comes from the engine.
struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};

    Ray() = default;
    // The direction is normalised (a zero direction stays zero and hits nothing).
    Ray(const Vector3& o, const Vector3& d);
    [[nodiscard]] Vector3 GetPoint(float distance) const noexcept { return origin + direction * distance; }
};

// Axis-aligned box in world space.
struct Bounds {
    Vector3 min{0, 0, 0};
    Vector3 max{0, 0, 0};

    [[nodiscard]] static Bounds FromCenterExtents(const Vector3& c, const Vector3& e) noexcept { return {c - e, c + e}; }
    [[nodiscard]] Vector3 center() const noexcept { return (min + max) * 0.5f; }
    [[nodiscard]] Vector3 size() const noexcept { return max - min; }
    [[nodiscard]] Vector3 extents() const noexcept { return (max - min) * 0.5f; }
    [[nodiscard]] bool Intersects(const Bounds& o) const noexcept {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
    [[nodiscard]] bool Contains(const Vector3& p) const noexcept {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

enum class ShapeType : uint8_t { Box, Sphere, Capsule };

// A collider as it stands in the world.
struct WorldShape {
    ShapeType type = ShapeType::Box;
    Vector3 center{0, 0, 0};       // box and sphere centre; capsule midpoint
    // Box: unit axes of the box (its object's world rotation) and half sizes along them.
    Vector3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 halfExtents{0, 0, 0};
    // Sphere and capsule radius, world units.
    float radius = 0;
    // Capsule: end points of the inner segment (equal for a capsule no taller than 2 × radius).
    Vector3 p0{0, 0, 0};
    Vector3 p1{0, 0, 0};
    Bounds bounds;                 // world AABB enclosing the shape

    // The 8 corners of a box shape (any order is fine for hulls).
    void BoxCorners(Vector3 out[8]) const noexcept;
};

// Builds shapes from local parameters and the object's world pose.
// `scale` is the object's world (lossy) scale; negative scales count by size.
[[nodiscard]] WorldShape MakeBox(const Vector3& worldCenter, const Quaternion& rotation, const Vector3& size,
                                 const Vector3& scale) noexcept;
[[nodiscard]] WorldShape MakeSphere(const Vector3& worldCenter, float radius, const Vector3& scale) noexcept;
// `axis` 0 = X, 1 = Y, 2 = Z of the object.
[[nodiscard]] WorldShape MakeCapsule(const Vector3& worldCenter, const Quaternion& rotation, float radius, float height,
                                     int axis, const Vector3& scale) noexcept;

// Ray against a shape. True when the ray meets it at a distance in [0, maxDistance];
// a ray that starts inside (or on) the shape meets it at distance 0 with the point
// at the origin and the normal facing back along the ray.
bool RayShape(const Ray& ray, float maxDistance, const WorldShape& shape, float& distance, Vector3& point,
              Vector3& normal) noexcept;

// Sphere against a shape; touching counts.
[[nodiscard]] bool SphereShape(const Vector3& center, float radius, const WorldShape& shape) noexcept;

// Squared distance from a point to the segment a–b.
[[nodiscard]] float PointSegmentDistanceSq(const Vector3& p, const Vector3& a, const Vector3& b) noexcept;

}  // namespace Engine
