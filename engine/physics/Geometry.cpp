/*
 * Builds world shapes from local sizes and poses, and decides exactly whether a ray or a sphere
 * meets them. The Make functions fold scale and rotation into the shape and give it an enclosing
 * axis-aligned box, so the tests need no transform. RayShape and SphereShape switch on the type
 * and read the members its builder filled. The ray formulas assume a unit direction, since they
 * use the ray parameter as a distance.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine {

Ray::Ray(const Vector3& o, const Vector3& d) : origin(o) {
    // (0,3,4) has squared length 25 and becomes (0,0.6,0.8). The test for zero avoids a division
    // that would give NaN.
    const float len2 = glm::dot(d, d);
    direction = len2 > 0 ? d / std::sqrt(len2) : Vector3(0);
}

// The three low bits of the index choose the sign on each axis: corner 5 (binary 101) is +x, -y,
// +z.
void WorldShape::BoxCorners(Vector3 out[8]) const noexcept {
    for (int i = 0; i < 8; ++i) {
        const float sx = (i & 1) ? 1.0f : -1.0f, sy = (i & 2) ? 1.0f : -1.0f, sz = (i & 4) ? 1.0f : -1.0f;
        out[i] = center + axes[0] * (sx * halfExtents.x) + axes[1] * (sy * halfExtents.y) + axes[2] * (sz * halfExtents.z);
    }
}

namespace {

Vector3 Abs(const Vector3& v) noexcept { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float MaxComponent(const Vector3& v) noexcept { return std::max(v.x, std::max(v.y, v.z)); }

// Entry distance of a ray into a sphere whose inside does not hold the origin; false for a miss.
bool RaySphereEntry(const Vector3& o, const Vector3& d, const Vector3& c, float r, float& t) noexcept {
    // Puts the ray into the sphere equation, giving t² + 2bt + cc = 0 for a unit d. From 5 units
    // away, aimed at the centre of a sphere of radius 1: b = -5, cc = 24, disc = 1, so t = 5 - 1 =
    // 4.
    const Vector3 oc = o - c;
    const float b = glm::dot(oc, d);
    const float cc = glm::dot(oc, oc) - r * r;
    if (cc > 0 && b > 0) return false;  // outside and pointing away
    const float disc = b * b - cc;
    if (disc < 0) return false;
    // Rounding can push the root slightly below zero when the origin is almost on the surface.
    t = std::max(0.0f, -b - std::sqrt(disc));
    return true;
}

}  // namespace

WorldShape MakeBox(const Vector3& worldCenter, const Quaternion& rotation, const Vector3& size,
                   const Vector3& scale) noexcept {
    WorldShape s;
    s.type = ShapeType::Box;
    s.center = worldCenter;
    // Normalised so that a dot product with an axis is a true distance, even if the quaternion has
    // drifted from unit length.
    s.axes[0] = glm::normalize(rotation * kRight);
    s.axes[1] = glm::normalize(rotation * kUp);
    s.axes[2] = glm::normalize(rotation * kForward);
    s.halfExtents = Abs(size * scale) * 0.5f;
    // Each world extent sums what the three box axes contribute to it. A cube with half size 1
    // turned 45 degrees about Y reaches 0.707 + 0.707 = 1.414 along x and z, and still 1 along y.
    Vector3 e(0);
    for (int j = 0; j < 3; ++j) e += Abs(s.axes[j]) * s.halfExtents[j];
    s.bounds = Bounds::FromCenterExtents(worldCenter, e);
    return s;
}

WorldShape MakeSphere(const Vector3& worldCenter, float radius, const Vector3& scale) noexcept {
    WorldShape s;
    s.type = ShapeType::Sphere;
    s.center = worldCenter;
    // A sphere stays a sphere under uneven scale: radius 0.5 with scale (1,-3,2) gives 1.5.
    s.radius = std::fabs(radius) * MaxComponent(Abs(scale));
    s.p0 = s.p1 = worldCenter;
    s.bounds = Bounds::FromCenterExtents(worldCenter, Vector3(s.radius));
    return s;
}

WorldShape MakeCapsule(const Vector3& worldCenter, const Quaternion& rotation, float radius, float height, int axis,
                       const Vector3& scale) noexcept {
    // The axis indexes vectors below, so a value outside 0..2 must not get through.
    axis = std::clamp(axis, 0, 2);
    const Vector3 a = Abs(scale);
    const float along = a[axis];
    // The modulo picks the two axes other than `axis`: for 1 these are 2 and 0.
    const float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
    Vector3 local(0);
    local[axis] = 1;
    const Vector3 dir = glm::normalize(rotation * local);
    WorldShape s;
    s.type = ShapeType::Capsule;
    s.center = worldCenter;
    s.radius = std::fabs(radius) * across;
    // The height is raised to at least the diameter, so `half` cannot be negative. Radius 0.5 and
    // height 2 at scale 1 put the segment ends 0.5 from the centre; height 0.6 is raised to 1 and
    // both ends fall on the centre.
    const float h = std::max(std::fabs(height) * along, 2 * s.radius);
    const float half = h * 0.5f - s.radius;
    s.p0 = worldCenter - dir * half;
    s.p1 = worldCenter + dir * half;
    s.axes[1] = dir;
    s.bounds = {glm::min(s.p0, s.p1) - Vector3(s.radius), glm::max(s.p0, s.p1) + Vector3(s.radius)};
    return s;
}

// Projects p on the line through a and b, then clamps to the ends. When a equals b the division is
// skipped and the result is the squared distance to that point.
float PointSegmentDistanceSq(const Vector3& p, const Vector3& a, const Vector3& b) noexcept {
    const Vector3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    float t = len2 > 0 ? glm::dot(p - a, ab) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vector3 d = p - (a + ab * t);
    return glm::dot(d, d);
}

static Vector3 ClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) noexcept {
    const Vector3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

// Each case first looks for an origin inside the shape and breaks out of the switch to the shared
// ending at the bottom. Otherwise it returns from within the case, and on a miss the three outputs
// are left unwritten.
bool RayShape(const Ray& ray, float maxDistance, const WorldShape& s, float& distance, Vector3& point,
              Vector3& normal) noexcept {
    const Vector3& o = ray.origin;
    const Vector3& d = ray.direction;
    switch (s.type) {
        case ShapeType::Sphere: {
            const Vector3 oc = o - s.center;
            if (glm::dot(oc, oc) <= s.radius * s.radius) break;  // inside
            float t;
            if (!RaySphereEntry(o, d, s.center, s.radius, t) || t > maxDistance) return false;
            distance = t;
            point = o + d * t;
            const Vector3 n = point - s.center;
            normal = glm::dot(n, n) > 0 ? glm::normalize(n) : -d;
            return true;
        }
        case ShapeType::Box: {
            // Origin and direction are expressed along the box's own axes, which turns the problem
            // into a ray against an axis-aligned box centred at zero.
            const Vector3 rel = o - s.center;
            float lo[3], ld[3];
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                lo[i] = glm::dot(rel, s.axes[i]);
                ld[i] = glm::dot(d, s.axes[i]);
                if (std::fabs(lo[i]) > s.halfExtents[i]) inside = false;
            }
            if (inside) break;
            // Slab test: the ray is in the box while it is between both faces on all three axes,
            // so the latest entry must not come after the earliest exit.
            float tEnter = -std::numeric_limits<float>::infinity();
            float tExit = std::numeric_limits<float>::infinity();
            int enterAxis = -1;
            float enterSign = 1;
            for (int i = 0; i < 3; ++i) {
                const float he = s.halfExtents[i];
                // Parallel to this pair of faces: a miss if the origin is outside them, otherwise
                // the axis sets no limit. This also avoids dividing by almost zero.
                if (std::fabs(ld[i]) < 1e-12f) {
                    if (std::fabs(lo[i]) > he) return false;
                    continue;
                }
                // With half size 1, origin -5 and direction +1 the faces are crossed at 4 and 6.
                // The entry is at 4, and the normal there points to -1, against the ray.
                float t1 = (-he - lo[i]) / ld[i];
                float t2 = (he - lo[i]) / ld[i];
                if (t1 > t2) std::swap(t1, t2);
                if (t1 > tEnter) {
                    tEnter = t1;
                    enterAxis = i;
                    enterSign = ld[i] > 0 ? -1.0f : 1.0f;
                }
                tExit = std::min(tExit, t2);
                if (tEnter > tExit) return false;
            }
            // A negative exit means the whole box lies behind the origin.
            if (enterAxis < 0 || tExit < 0) return false;
            tEnter = std::max(tEnter, 0.0f);
            if (tEnter > maxDistance) return false;
            distance = tEnter;
            point = o + d * tEnter;
            normal = s.axes[enterAxis] * enterSign;
            return true;
        }
        case ShapeType::Capsule: {
            const float r = s.radius;
            if (PointSegmentDistanceSq(o, s.p0, s.p1) <= r * r) break;  // inside
            float best = std::numeric_limits<float>::infinity();
            const Vector3 ba = s.p1 - s.p0;
            const Vector3 oa = o - s.p0;
            const float baba = glm::dot(ba, ba);
            if (baba > 0) {
                const float bard = glm::dot(ba, d);
                const float baoa = glm::dot(ba, oa);
                const float rdoa = glm::dot(d, oa);
                const float oaoa = glm::dot(oa, oa);
                // The side is tested as an infinite cylinder, with the quadratic multiplied by the
                // squared segment length to avoid a square root. `a` shrinks to zero as the ray
                // turns parallel to the axis, and then the end spheres below give the answer.
                const float a = baba - bard * bard;
                if (a > 1e-7f * baba) {
                    const float b = baba * rdoa - baoa * bard;
                    const float c = baba * oaoa - baoa * baoa - r * r * baba;
                    const float h = b * b - a * c;
                    if (h >= 0) {
                        const float t = (-b - std::sqrt(h)) / a;
                        // Position of the hit along the axis, scaled so that 0 is p0 and baba is
                        // p1. Hits beyond either end belong to the cap spheres.
                        const float y = baoa + t * bard;
                        if (t >= 0 && y > 0 && y < baba) best = t;
                    }
                }
            }
            float t;
            // The origin is outside the capsule and so outside both end spheres, as RaySphereEntry
            // requires. The nearest of side and caps is the entry.
            if (RaySphereEntry(o, d, s.p0, r, t)) best = std::min(best, t);
            if (baba > 0 && RaySphereEntry(o, d, s.p1, r, t)) best = std::min(best, t);
            if (best == std::numeric_limits<float>::infinity() || !(best <= maxDistance)) return false;
            distance = best;
            point = o + d * best;
            // The normal points away from the nearest point of the inner segment, which suits both
            // the side and the caps.
            const Vector3 n = point - ClosestOnSegment(point, s.p0, s.p1);
            normal = glm::dot(n, n) > 0 ? glm::normalize(n) : -d;
            return true;
        }
    }
    // The origin is inside the shape.
    distance = 0;
    point = o;
    normal = -d;
    return true;
}

bool SphereShape(const Vector3& c, float r, const WorldShape& s) noexcept {
    switch (s.type) {
        case ShapeType::Sphere: {
            const Vector3 d = c - s.center;
            const float rr = r + s.radius;
            return glm::dot(d, d) <= rr * rr;
        }
        case ShapeType::Box: {
            const Vector3 rel = c - s.center;
            float d2 = 0;
            // Adds up the squared excess beyond the faces. For half size 1 and a centre at local
            // (2,0,2) the sum is 1 + 1 = 2, so radius 1.5 touches (2.25) and radius 1.4 does not
            // (1.96).
            for (int i = 0; i < 3; ++i) {
                const float q = glm::dot(rel, s.axes[i]);
                const float e = std::fabs(q) - s.halfExtents[i];
                if (e > 0) d2 += e * e;
            }
            return d2 <= r * r;
        }
        case ShapeType::Capsule: {
            const float rr = r + s.radius;
            return PointSegmentDistanceSq(c, s.p0, s.p1) <= rr * rr;
        }
    }
    return false;
}

}  // namespace Engine
