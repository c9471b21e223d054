// MeshRenderer: draws one model of the library (Models.h) at its object.
//
// Content names the model by kind ("warrior", "castle", "field"…) and gives
// the starting values of its material; the game then changes the material
// through `material()` (this renderer's own copy, made on first use) or
// `sharedMaterial()` (what every clone of the same template draws with;
// cloning a renderer makes the source's material first if it had none).
// Accent parts take the faction colour of the nearest object up the
// hierarchy tagged with a faction (RenderSettings): the game's units change
// colour by side without touching their materials. A unit is posed by the
// Animator on its object or a parent (Pose.h), and outlined while an
// Outline on its object or a parent has its front outline on.
//
// Renderers register with the world's RenderSystem while active and
// enabled; an unknown kind is reported once and draws nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"

namespace Engine {

struct Model;
class Outline;
class Animator;

class MeshRenderer final : public Behaviour<MeshRenderer> {
public:
    MeshRenderer() = default;
    ~MeshRenderer() override;

    // ---- authored -----------------------------------------------------------------
    std::string mesh = "cube";       // model kind (Models.h)
    std::string materialName;        // "" = a material of this renderer; else shared by that name
    Color color{1, 1, 1, 1};         // "_Color" of a new material: albedo multiplier, alpha
    Color fresnelColor{0, 0, 0, 0};  // "_FresnelColor" of a new material
    float fresnelBias = 0;           // "_FresnelBias" of a new material
    float fresnelMultiplier = 3;     // "_FresnelMultiplier" of a new material, >= 0
    bool factionTint = true;         // accent parts take the faction colour of a tagged ancestor
    bool castShadows = true;         // soft ground shadow under the model (units only)

    // ---- materials ------------------------------------------------------------------
    // This renderer's own material, copied from the shared one on first call.
    [[nodiscard]] Material* material();
    // The material drawn: the shared one, or this renderer's own once made.
    [[nodiscard]] Material* sharedMaterial();
    void SetSharedMaterial(std::shared_ptr<Material> m);
    // The material drawn, as a handle other renderers can take with SetSharedMaterial.
    [[nodiscard]] std::shared_ptr<Material> ShareMaterial();
    [[nodiscard]] bool HasOwnMaterial() const noexcept { return _ownMaterial; }

    // The model of `mesh`, or nullptr (reported once) when there is none.
    [[nodiscard]] const Model* model();

    // Resolved lazily by the render system; cleared when the hierarchy may have changed.
    Ref<Animator> cachedAnimator;
    Ref<Outline> cachedOutline;
    bool lookupsDone = false;
    int registryIndex = -1;  // slot in the RenderSystem's list, -1 when not drawn
    Matrix4 lastWorld{0.0f};  // where it was drawn last frame
    int stillFrames = 0;      // frames in a row drawn at the same place

protected:
    void OnEnabled() override;
    void OnDisabled() override;

protected:
    // A clone draws with its source's shared material, never with its own copy.
    void OnCloned(const Component& source) override;

private:
    void EnsureMaterial();

    std::shared_ptr<Material> _material;
    bool _ownMaterial = false;
    const Model* _model = nullptr;
    std::string _modelFor;  // `mesh` value _model was found for
    bool _reported = false;
};

// Draws an outline around every renderer of its object and children while
// enabled and `frontEnabled`.
class Outline final : public Behaviour<Outline> {
public:
    bool frontEnabled = false;           // the outline shows in front of what lies behind the unit
    Color color{1.0f, 0.86f, 0.25f, 1};  // outline colour
    float width = 0.05f;                 // world units, >= 0
};

// Shared materials by name, for content that names one ("ForbiddenArea").
class MaterialLibrary {
public:
    // The material of that name; made on first request from `initial`.
    [[nodiscard]] static std::shared_ptr<Material> Get(const std::string& name, const Material& initial);
    [[nodiscard]] static std::shared_ptr<Material> Find(const std::string& name);
    // Forgets every shared material (tests).
    static void Clear();
};

}  // namespace Engine
