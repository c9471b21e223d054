// Procedural low-poly meshes built in code.
//
// Every visible thing of the game is assembled here from boxes, cylinders,
// cones, spheres and quads with flat shading (one normal per face), so
// nothing needs model files. Each vertex carries a colour and an accent
// weight: accent parts (tunics, shields, roofs, flags) take the faction
// colour at draw time. A second, smoothed normal per vertex lets the outline
// pass grow a closed hull without cracks at hard edges.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

struct MeshVertex {
    Vector3 position;
    Vector3 normal;        // face normal (flat shading)
    Vector4 color;         // rgb, a = accent weight 0..1
    Vector3 smoothNormal;  // averaged over faces sharing the position; for outlines
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    Vector3 boundsMin{0, 0, 0};
    Vector3 boundsMax{0, 0, 0};

    // Lies flat (ground, road, markings): nothing is ever drawn behind it.
    [[nodiscard]] bool flat() const noexcept { return boundsMax.y - boundsMin.y < 0.05f; }
};

class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : _out(out) {}

    // Colour of what is added next; accent 1 takes the faction colour.
    void SetColor(const Vector3& rgb, float accent = 0) { _color = Vector4(rgb, accent); }
    // Local placement of what is added next (rotation, uniform scale, offset).
    void Push(const Matrix4& m);
    void Pop();

    void Triangle(const Vector3& a, const Vector3& b, const Vector3& c);
    // Counter-clockwise seen from the front.
    void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
    void Box(const Vector3& center, const Vector3& size);
    // Along +Y from `base`; rTop 0 makes a cone. Segments >= 3.
    void Cylinder(const Vector3& base, float rBottom, float rTop, float height, int segments, bool caps = true);
    void Sphere(const Vector3& center, float radius, int rings, int segments);
    // Flat disc facing +Y.
    void Disc(const Vector3& center, float radius, int segments);

    // Smooth normals and bounds; call once when done.
    void Finish();

private:
    Vector3 Apply(const Vector3& p) const;
    Vector3 ApplyDir(const Vector3& d) const;
    void Emit(const Vector3& p, const Vector3& n);

    MeshData& _out;
    Vector4 _color{1, 1, 1, 0};
    std::vector<Matrix4> _stack;
    Matrix4 _current{1.0f};
};

}  // namespace Engine
