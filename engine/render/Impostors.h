// Impostors: units far enough away to be a few dozen pixels tall, drawn as
// one camera-facing picture each instead of a few hundred triangles.
//
// The pictures are rendered once, when the renderer starts, from the real
// (full-detail) meshes: every unit kind in a fixed set of poses (idle, a
// walk cycle, an attack, a cast, a fall), seen from eight facings and a few
// camera elevations, in each faction colour, lit as the battle is lit. They
// sit in one atlas texture, and every impostor of a frame is one instanced
// quad draw.
//
// This file is the part without GL, shared by the render system (which picks
// a unit's picture while gathering) and the GL renderer (which paints the
// atlas and draws the quads): which models, poses, facings and elevations
// exist, how a unit's pose and view map onto one of them, and where each
// picture lies in the atlas. A unit outside what the atlas holds (seen from
// too steep or too flat an angle, sunk, tilted, glowing, outlined, in a
// colour no faction has) is drawn with its meshes as before.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Models.h"
#include "engine/render/Pose.h"

namespace Engine {

// One pose the atlas holds.
struct ImpostorPose {
    PoseAction action = PoseAction::Idle;
    float phase = 0;  // through the clip, as PoseInput::phase
};

// What the atlas holds and how a unit maps onto it. Fixed for the program.
class ImpostorCatalog {
public:
    static constexpr int kFacings = 8;             // unit yaw against the view, 45° apart
    static constexpr float kElevationSlackDeg = 7.5f;  // farthest a view may be from its band, degrees

    // The unit models (posed kinds) in library order.
    [[nodiscard]] static const std::vector<const Model*>& Kinds();
    // Index of `model` in Kinds(), or -1 when it has no impostor.
    [[nodiscard]] static int KindOf(const Model* model);
    [[nodiscard]] static const std::vector<ImpostorPose>& Poses();
    // Camera elevations the pictures are seen from, degrees above the horizon.
    [[nodiscard]] static const std::vector<float>& ElevationsDeg();

    // The held pose nearest to `input` (looping clips wrap around; a fall
    // played through is the lying pose).
    [[nodiscard]] static int PoseOf(const PoseInput& input);
    // The facing of a unit turned `yawDeg` from the view (0 = facing away
    // from the camera, positive turning towards +x), any angle.
    [[nodiscard]] static int FacingOf(float yawDeg);
    // The band nearest to an elevation, or -1 when none is within the slack.
    [[nodiscard]] static int BandOf(float elevationDeg);

    // Cells of one palette colour, and the index of a cell.
    [[nodiscard]] static int CellsPerColor();
    [[nodiscard]] static int CellIndex(int kind, int pose, int facing, int band, int color);
};

// Where each picture lies in the atlas, in pixels (x right, y up from the
// atlas's bottom-left, as GL reads textures), and where the unit's origin (its
// feet) falls in it. Cells are apart by a gap so filtering never mixes two.
struct ImpostorCell {
    int x = 0, y = 0, width = 0, height = 0;  // pixels
    float originX = 0, originY = 0;            // the unit's origin, pixels from the cell's bottom-left
};

struct ImpostorLayout {
    float pixelsPerUnit = 0;  // atlas pixels per world unit of a unit at scale 1
    int width = 0, height = 0;
    int colors = 0;  // palette colours laid out
    std::vector<ImpostorCell> cells;  // by ImpostorCatalog::CellIndex
};

// Calls `visit` for every held pose of every kind, with the model-space
// matrix of each part of the posed model.
void ForEachImpostorPose(const std::function<void(int kind, int pose, const Model& model, const Matrix4* parts)>& visit);

// The view a band's pictures are painted from: looking along +z, down at
// the band's elevation. Rows of the rotation are right, up and forward.
[[nodiscard]] Matrix4 ImpostorBandView(int band);
// A unit's model matrix in a cell: turned to the facing, at the origin.
[[nodiscard]] Matrix4 ImpostorFacingRotation(int facing);

// Packs every cell for `colors` palette colours at `pixelsPerUnit` into rows
// no wider than `maxWidth`; the scale shrinks until the atlas is no taller
// than `maxHeight`. Bounds come from the posed full meshes.
[[nodiscard]] ImpostorLayout LayOutImpostors(int colors, float pixelsPerUnit, int maxWidth, int maxHeight);

}  // namespace Engine
