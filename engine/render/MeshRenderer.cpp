/*
 * Gives each renderer a material and a model on first demand and keeps it in the render system's
 * list while enabled. Materials start from the authored fields and are held by shared pointer,
 * either shared between renderers or, after the first `material()` call, owned by one. The
 * accessors that hand out a material go through `EnsureMaterial`, so none depends on an earlier
 * call. Named materials live in one process-wide map, which keeps them alive until it is cleared.
 */
#include "engine/render/MeshRenderer.h"

#include <map>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Models.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

BK_REGISTER_TYPE(MeshRenderer, "MeshRenderer") {
    t.Field("mesh", &MeshRenderer::mesh)
        .Field("materialName", &MeshRenderer::materialName)
        .Field("color", &MeshRenderer::color)
        .Field("fresnelColor", &MeshRenderer::fresnelColor)
        .Field("fresnelBias", &MeshRenderer::fresnelBias)
        .Field("fresnelMultiplier", &MeshRenderer::fresnelMultiplier, Range{0, 100})
        .Field("factionTint", &MeshRenderer::factionTint)
        .Field("castShadows", &MeshRenderer::castShadows);
}

BK_REGISTER_TYPE(Outline, "Outline") {
    t.Field("frontEnabled", &Outline::frontEnabled).Field("color", &Outline::color).Field("width", &Outline::width, Range{0, 100}, "pixels");
}

namespace {
std::map<std::string, std::shared_ptr<Material>>& SharedMaterials() {
    static std::map<std::string, std::shared_ptr<Material>> m;
    return m;
}
}  // namespace

// The first request for a name decides its values: if a second renderer asks for the same name
// with another colour, its `initial` is ignored.
std::shared_ptr<Material> MaterialLibrary::Get(const std::string& name, const Material& initial) {
    auto& m = SharedMaterials();
    auto it = m.find(name);
    if (it != m.end()) return it->second;
    auto made = std::make_shared<Material>(initial);
    made->name = name;
    m.emplace(name, made);
    return made;
}

std::shared_ptr<Material> MaterialLibrary::Find(const std::string& name) {
    auto& m = SharedMaterials();
    auto it = m.find(name);
    return it == m.end() ? nullptr : it->second;
}

// Drops only the map's references. Renderers keep the material they hold, and a later `Get` of the
// same name makes a separate one.
void MaterialLibrary::Clear() { SharedMaterials().clear(); }

void MeshRenderer::OnCloned(const Component& source) {
    // A clone shares its source's shared material, but never its own copy:
    // the clone's highlight must not show on the source. The source makes its
    // material now if it had none yet, so every clone of a template shares one.
    auto& other = const_cast<MeshRenderer&>(static_cast<const MeshRenderer&>(source));
    other.EnsureMaterial();
    _ownMaterial = other._ownMaterial;
    // The flag is copied too, so a clone given its own copy here isn't copied again by
    // `material()`.
    _material = other._ownMaterial ? std::make_shared<Material>(*other._material) : other._material;
}

MeshRenderer::~MeshRenderer() = default;

// Reads the authored fields only while there is no material; changing `color` afterwards has no
// effect on the one already made.
void MeshRenderer::EnsureMaterial() {
    if (_material) return;
    Material initial(gameObject() ? gameObject()->name : std::string("Material"));
    initial.SetColor(MaterialProperty::kColor, color);
    initial.SetColor(MaterialProperty::kFresnelColor, fresnelColor);
    initial.SetFloat(MaterialProperty::kFresnelBias, fresnelBias);
    initial.SetFloat(MaterialProperty::kFresnelMultiplier, fresnelMultiplier);
    _material =
        materialName.empty() ? std::make_shared<Material>(initial) : MaterialLibrary::Get(materialName, initial);
}

Material* MeshRenderer::material() {
    EnsureMaterial();
    if (!_ownMaterial) {
        // Replaces the handle, so a raw pointer taken earlier from `sharedMaterial()` no longer
        // names what is drawn, and dangles if this renderer was the last holder.
        _material = std::make_shared<Material>(*_material);
        _material->name += " (Instance)";
        _ownMaterial = true;
    }
    return _material.get();
}

Material* MeshRenderer::sharedMaterial() {
    EnsureMaterial();
    return _material.get();
}

std::shared_ptr<Material> MeshRenderer::ShareMaterial() {
    EnsureMaterial();
    return _material;
}

// Clearing the flag makes the next `material()` copy again. After a null `m`, the next access
// rebuilds from the authored fields.
void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    _material = std::move(m);
    _ownMaterial = false;
}

const Model* MeshRenderer::model() {
    // Only a found model is cached; an unknown kind is looked up again on each call, but logged
    // once per renderer.
    if (_model && _modelFor == mesh) return _model;
    _modelFor = mesh;
    _model = ModelLibrary::Find(mesh);
    if (!_model && !_reported) {
        _reported = true;
        std::string known;
        for (const auto& k : ModelLibrary::Kinds()) known += (known.empty() ? "" : ", ") + k;
        Log::Error("MeshRenderer on \"" + (gameObject() ? gameObject()->Path() : std::string("?")) +
                   "\": unknown mesh \"" + mesh + "\"; draws nothing (known: " + known + ")");
    }
    return _model;
}

void MeshRenderer::OnEnabled() {
    lookupsDone = false;
    World::Current().GetSystem<RenderSystem>().Register(this);
}

void MeshRenderer::OnDisabled() {
    // The world or its render system may already be gone at teardown, so neither is assumed or
    // created here.
    if (World::HasCurrent())
        if (auto* rs = World::Current().FindSystem<RenderSystem>()) rs->Unregister(this);
    cachedAnimator.Reset();
    cachedOutline.Reset();
    lookupsDone = false;
}

}  // namespace Engine
