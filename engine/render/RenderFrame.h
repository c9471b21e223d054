// What one frame draws, gathered by the RenderSystem and handed to a Renderer.
//
// Everything is plain data in reused arrays (cleared, never freed, between
// frames), so gathering a frame does not allocate once the arrays have grown
// to the scene's size. Instances are grouped by part mesh: each group is one
// instanced draw call whatever the number of units.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

struct UIDrawList;

// Per-instance data of the lit mesh shader; 128 bytes.
struct MeshInstance {
    Matrix4 model{1.0f};
    Vector4 color{1, 1, 1, 1};    // _Color: multiplies albedo, alpha for blended models
    Vector4 accent{1, 1, 1, 1};   // faction or accent colour of accent parts
    Vector4 fresnel{0, 0, 0, 0};  // rim colour, alpha scales it
    Vector4 params{0, 3, 0, 0};   // x fresnel bias, y fresnel multiplier, z emission, w soft-edge radius (0 = hard)
};

struct MeshBatch {
    int mesh = -1;
    std::vector<MeshInstance> instances;
};

struct TransparentInstance {
    int mesh = -1;
    float depth = 0;  // distance from the camera, for back-to-front order
    MeshInstance instance;
};

struct ParticleInstance {
    Vector4 positionSize{0, 0, 0, 1};  // world position, size (world units across)
    Vector4 color{1, 1, 1, 1};
};

// A unit drawn as a picture from the impostor atlas (Impostors.h): a quad
// facing the camera, standing on the unit's origin.
struct ImpostorInstance {
    Vector3 origin{0, 0, 0};   // the unit's feet, world
    float scale = 1;           // the unit's size against its model
    float middle = 0;          // world height of the unit's middle above its origin
    Vector3 depthAt{0, 0, 0};  // the whole picture takes this point's depth
    int cell = -1;             // ImpostorCatalog::CellIndex
    Color tint{1, 1, 1, 1};    // _Color of the unit's material
    float distance = 0;        // from the camera to depthAt, for near-to-far order
};

struct CameraView {
    Matrix4 view{1.0f};
    Matrix4 projection{1.0f};
    Vector3 position{0, 0, 0};
    Color clearColor{0.53f, 0.74f, 0.92f, 1};
};

struct LightSettings {
    Vector3 direction{-0.45f, -0.8f, 0.4f};  // the way the light travels
    Vector3 color{0.82f, 0.78f, 0.7f};
    Vector3 ambientSky{0.52f, 0.56f, 0.64f};
    Vector3 ambientGround{0.3f, 0.28f, 0.25f};
};

struct RenderFrame {
    int width = 0;  // pixels of the target
    int height = 0;
    CameraView camera;
    LightSettings light;
    // Indexed by mesh id; empty batches draw nothing.
    // Opaque parts that have stood still for a few frames (the field, castles,
    // gates): the renderer may keep them in a cached layer and redraw that
    // only when they, the camera or the light change.
    std::vector<MeshBatch> still;
    bool cacheStill = false;  // keep `still` in the cached layer (else drawn like the rest)
    std::vector<MeshBatch> opaque;
    std::vector<MeshBatch> outlines;               // instances' color is the outline colour, params.x its width
    std::vector<TransparentInstance> transparent;  // sorted far to near
    std::vector<MeshInstance> shadows;             // soft ground shadows (unit disc)
    std::vector<ParticleInstance> particles;       // alpha-blended billboards, far to near
    std::vector<ImpostorInstance> impostors;       // far units as pictures, near to far, drawn after the opaque models
    std::vector<Color> impostorColors;             // the accent colours the pictures come in (factions)
    const UIDrawList* ui = nullptr;

    void Clear() {
        for (auto& b : still) b.instances.clear();
        for (auto& b : opaque) b.instances.clear();
        for (auto& b : outlines) b.instances.clear();
        transparent.clear();
        shadows.clear();
        particles.clear();
        impostors.clear();
        ui = nullptr;
    }
};

// Counted by the renderer for the last frame drawn.
struct FrameStats {
    int drawCalls = 0;
    int instances = 0;
    int64_t triangles = 0;
    int particles = 0;
    int uiQuads = 0;
    int impostors = 0;               // units drawn as pictures
    bool impostorAtlasPainted = false;  // the impostor atlas was painted again this frame (view or light changed)
    bool stillLayerRedrawn = false;  // the cached layer of still parts was drawn again this frame
};

}  // namespace Engine
