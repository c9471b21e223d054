/*
 * Turns shapes into flat-shaded triangles appended to the caller's MeshData. Boxes, cylinders,
 * spheres and discs all reduce to Triangle and Quad, which place their corners with the current
 * matrix and derive one normal from the result. Push, Pop and SetColor affect only geometry added
 * afterwards. Finish runs over the completed vertices to fill in smooth normals and bounds, so it
 * has to come last.
 */
#include "engine/render/MeshBuilder.h"

#include <cmath>
#include <map>
#include <tuple>

namespace Engine {

namespace {
constexpr float kPi = 3.14159265358979f;
}

// The new matrix is multiplied on the right, so it acts on points first and the outer placement
// after it. Pushing a shift of 2 along x and then a scale of 3 takes (1,0,0) to (5,0,0).
void MeshBuilder::Push(const Matrix4& m) {
    _stack.push_back(_current);
    _current = _current * m;
}

void MeshBuilder::Pop() {
    // A Pop without a matching Push leaves the placement as it is.
    if (_stack.empty()) return;
    _current = _stack.back();
    _stack.pop_back();
}

Vector3 MeshBuilder::Apply(const Vector3& p) const { return Vector3(_current * Vector4(p, 1)); }
Vector3 MeshBuilder::ApplyDir(const Vector3& d) const {
    Vector3 r = glm::mat3(_current) * d;
    float len = glm::length(r);
    return len > 1e-8f ? r / len : Vector3(0, 1, 0);
}

void MeshBuilder::Emit(const Vector3& p, const Vector3& n) {
    // The index is read before the vertex is appended, so it names the new vertex. The last field
    // holds the face normal until Finish replaces it.
    _out.indices.push_back(static_cast<uint32_t>(_out.vertices.size()));
    _out.vertices.push_back({p, n, _color, n});
}

void MeshBuilder::Triangle(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 pa = Apply(a), pb = Apply(b), pc = Apply(c);
    // Taken from the placed corners, so the normal already includes rotation and scale. Corner
    // order decides its side: (0,0,0), (1,0,0), (0,1,0) faces +Z.
    Vector3 n = glm::cross(pb - pa, pc - pa);
    const float len = glm::length(n);
    if (len < 1e-10f) return;  // degenerate: nothing to see
    n /= len;
    Emit(pa, n);
    Emit(pb, n);
    Emit(pc, n);
}

void MeshBuilder::Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
    // Four shared corners: a third fewer vertices to shade than two triangles.
    const Vector3 pa = Apply(a), pb = Apply(b), pc = Apply(c), pd = Apply(d);
    // Summing the normals of both halves weights them by area and still gives a direction when one
    // half has collapsed or the corners are not quite coplanar.
    Vector3 n = glm::cross(pb - pa, pc - pa) + glm::cross(pc - pa, pd - pa);
    const float len = glm::length(n);
    if (len < 1e-10f) return;
    n /= len;
    const auto base = static_cast<uint32_t>(_out.vertices.size());
    for (const Vector3& p : {pa, pb, pc, pd}) _out.vertices.push_back({p, n, _color, n});
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) _out.indices.push_back(base + i);
}

void MeshBuilder::Box(const Vector3& center, const Vector3& size) {
    const Vector3 h = size * 0.5f;
    const Vector3 c = center;
    // Arguments are corner signs: for size (2,4,6), P(1,-1,1) is the centre plus (1,-2,3).
    auto P = [&](float x, float y, float z) { return c + Vector3(x * h.x, y * h.y, z * h.z); };
    Quad(P(-1, -1, 1), P(1, -1, 1), P(1, 1, 1), P(-1, 1, 1));      // +Z
    Quad(P(1, -1, -1), P(-1, -1, -1), P(-1, 1, -1), P(1, 1, -1));  // -Z
    Quad(P(1, -1, 1), P(1, -1, -1), P(1, 1, -1), P(1, 1, 1));      // +X
    Quad(P(-1, -1, -1), P(-1, -1, 1), P(-1, 1, 1), P(-1, 1, -1));  // -X
    Quad(P(-1, 1, 1), P(1, 1, 1), P(1, 1, -1), P(-1, 1, -1));      // +Y
    Quad(P(-1, -1, -1), P(1, -1, -1), P(1, -1, 1), P(-1, -1, 1));  // -Y
}

void MeshBuilder::Cylinder(const Vector3& base, float rBottom, float rTop, float height, int segments, bool caps) {
    if (segments < 3) segments = 3;
    const Vector3 top = base + Vector3(0, height, 0);
    for (int i = 0; i < segments; ++i) {
        // Angles run from +Z towards +X, which makes the side corners below counter-clockwise seen
        // from outside.
        const float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        const Vector3 d0(std::sin(a0), 0, std::cos(a0)), d1(std::sin(a1), 0, std::cos(a1));
        const Vector3 b0 = base + d0 * rBottom, b1 = base + d1 * rBottom;
        const Vector3 t0 = top + d0 * rTop, t1 = top + d1 * rTop;
        // A radius near zero merges two corners of the side quad, so a cone tip at either end gets
        // one triangle instead.
        if (rTop <= 1e-5f)
            Triangle(b0, b1, top);
        else if (rBottom <= 1e-5f)
            Triangle(base, t1, t0);
        else
            Quad(b0, b1, t1, t0);
        if (caps && rTop > 1e-5f) Triangle(top, t0, t1);
        // Reversed order against the top cap, so this one faces down.
        if (caps && rBottom > 1e-5f) Triangle(base, b1, b0);
    }
}

void MeshBuilder::Sphere(const Vector3& center, float radius, int rings, int segments) {
    if (rings < 2) rings = 2;
    if (segments < 3) segments = 3;
    auto P = [&](int ring, int seg) {
        const float theta = kPi * ring / rings;  // from the top
        const float phi = 2 * kPi * seg / segments;
        return center +
               radius * Vector3(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // a and d lie on the upper ring, b and c on the lower. At the top pole a and d
            // coincide, at the bottom pole b and c do, so those rings need one triangle per
            // segment. With 2 rings there are no quads at all.
            const Vector3 a = P(r, s), b = P(r + 1, s), c = P(r + 1, s + 1), d = P(r, s + 1);
            if (r == 0)
                Triangle(a, b, c);
            else if (r == rings - 1)
                Triangle(a, b, d);
            else
                Quad(a, b, c, d);
        }
}

void MeshBuilder::Disc(const Vector3& center, float radius, int segments) {
    if (segments < 3) segments = 3;
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        Triangle(center, center + radius * Vector3(std::sin(a0), 0, std::cos(a0)),
                 center + radius * Vector3(std::sin(a1), 0, std::cos(a1)));
    }
}

void MeshBuilder::Finish() {
    auto& v = _out.vertices;
    if (v.empty()) return;
    // Group by position (quantised to 0.1 mm) and average the face normals.
    using Key = std::tuple<long, long, long>;
    // Ordered map, because a tuple compares out of the box but has no standard hash.
    std::map<Key, Vector3> sums;
    auto key = [](const Vector3& p) {
        return Key{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    // Each vertex counts once, whatever its face's area. A box corner collects three face normals,
    // such as (1,1,1), which normalises to about 0.577 per axis.
    for (const auto& vert : v) sums[key(vert.position)] += vert.normal;
    // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
    // it.
    _out.boundsMin = _out.boundsMax = v[0].position;
    for (auto& vert : v) {
        const Vector3 s = sums[key(vert.position)];
        const float len = glm::length(s);
        // Opposite faces at one position can cancel to nothing; the face normal then stands in.
        vert.smoothNormal = len > 1e-6f ? s / len : vert.normal;
        _out.boundsMin = glm::min(_out.boundsMin, vert.position);
        _out.boundsMax = glm::max(_out.boundsMax, vert.position);
    }
}

}  // namespace Engine
