// The model library: every object the game shows, built in code at first use.
//
// A model is a list of parts, each a mesh with a role and a pivot. Static
// models (the field, castles, gates) have one or a few parts that never
// move; unit models split into body, head, arms and legs so a pose can swing
// a sword, draw a bow, raise a staff, walk, gallop or fall without skinning.
// All units of a kind share the same part meshes, so the renderer draws each
// part of every unit on the field in one instanced call.
//
// Kinds (the `mesh` name content writes on a MeshRenderer):
//   field, ground, placement_area, forbidden_area, castle, gate,
//   gate_door_left, gate_door_right, obstacle, warrior, archer, mage,
//   cavalry, arrow, magic_bolt, shadow, cube, sphere, quad, flag
// and the battlefields' own: field_ice, field_meadow, field_stone (ground,
// road and surround), castle_ice, castle_meadow, castle_ruin, gate_ice,
// gate_ruin, and their obstacles ice_rock, ice_hole (1 x 1, scaled),
// ruin_wall (4 x 2.5 x 1), ruin_column (1 x 3 x 1), hay_bale.
// Units face +Z and stand on y = 0, about 1.8 units tall (cavalry 2.4).
// Every unit part also has a low-detail mesh of a few boxes (about 100
// triangles a unit) for units a few dozen pixels tall, where the full
// 400-600 triangles would be a triangle or less a pixel.
// The field is 22 × 46 units centred on the origin; castles are about
// 6 × 4 units and 4.5 tall; area quads and `ground` are 1 × 1, scaled by
// their transform.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/MeshBuilder.h"

namespace Engine {

enum class PartRole : uint8_t {
    Static,
    Body,  // torso and everything fixed to it; bobs when walking
    Head,
    ArmLeft,   // shield or bow arm
    ArmRight,  // weapon arm
    LegLeft,
    LegRight,
    FrontLegLeft,
    FrontLegRight,
    HindLegLeft,
    HindLegRight,
    Mount,  // the horse's body, under the rider
    Flag,   // waves in the wind
};

enum class PoseStyle : uint8_t { None, Melee, Archer, Mage, Rider };

struct ModelPart {
    int mesh = -1;
    PartRole role = PartRole::Static;
    Vector3 pivot{0, 0, 0};
    int lowDetailMesh = -1;  // the same part in a dozen or two triangles, for units seen small; -1 = `mesh`
};

struct Model {
    std::string name;
    std::vector<ModelPart> parts;
    PoseStyle style = PoseStyle::None;
    bool transparent = false;   // drawn blended after opaque models
    float baseAlpha = 1.0f;     // multiplies the material's alpha
    float emission = 0.0f;      // share of unlit colour, 0..1
    float shadowRadius = 0.0f;  // soft ground shadow under it; 0 = none
    float height = 0.0f;        // top of its meshes at rest, for its size on screen

    // Units (posed models) are the only ones with a low-detail form.
    [[nodiscard]] bool hasLowDetail() const noexcept { return style != PoseStyle::None; }
    [[nodiscard]] int MeshOf(size_t part, bool lowDetail) const noexcept {
        const ModelPart& p = parts[part];
        return lowDetail && p.lowDetailMesh >= 0 ? p.lowDetailMesh : p.mesh;
    }
};

class ModelLibrary {
public:
    // The model of that kind, or nullptr.
    [[nodiscard]] static const Model* Find(std::string_view kind);
    [[nodiscard]] static const MeshData& Mesh(int index);
    [[nodiscard]] static int MeshCount();
    [[nodiscard]] static std::vector<std::string> Kinds();
    // The soft round shadow drawn under units; a unit disc.
    [[nodiscard]] static int ShadowBlobMesh();
};

}  // namespace Engine
