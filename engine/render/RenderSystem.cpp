/*
 * Builds a RenderFrame from the scene in the Render step and hands it to the installed Renderer.
 * Gather sets up the camera, the light and the per-mesh batches, then passes each registered
 * MeshRenderer to GatherRenderer, which poses the model and files its parts as still, opaque,
 * outlined or transparent instances, or replaces the whole unit with an impostor picture. The
 * view-projection, the pixel scale and the impostor switch are members that Gather must set before
 * that loop, because the detail choice reads them. Lists that need an order are sorted after the
 * loop. The frame and the part matrices are reused, so their contents last only until the next
 * gathering or the next model.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <chrono>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/physics/Camera.h"
#include "engine/render/AnimatorPose.h"
#include "engine/render/Impostors.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Models.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Pose.h"

namespace Engine {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Looked up once, so GatherRenderer can read each material by id instead of by name.
const int kColorId = Material::PropertyToID(MaterialProperty::kColor);
const int kAccentId = Material::PropertyToID(MaterialProperty::kAccentColor);
const int kFresnelColorId = Material::PropertyToID(MaterialProperty::kFresnelColor);
const int kFresnelBiasId = Material::PropertyToID(MaterialProperty::kFresnelBias);
const int kFresnelMultiplierId = Material::PropertyToID(MaterialProperty::kFresnelMultiplier);
const int kEmissionId = Material::PropertyToID(MaterialProperty::kEmission);

// A camera for scenes that have none: above the player's end, looking down the field.
CameraView DefaultView(float aspect) {
    CameraView v;
    const Vector3 eye{0, 26, -30}, at{0, 0, -2};
    v.position = eye;
    const Quaternion rot = LookRotation(at - eye, kUp);
    // The view matrix is the inverse of the camera's placement in the world.
    v.view = glm::inverse(glm::translate(Matrix4(1.0f), eye) * glm::toMat4(rot));
    v.projection = glm::perspectiveLH_NO(glm::radians(50.0f), aspect, 0.3f, 500.0f);
    return v;
}

}  // namespace

RenderSystem::RenderSystem() { _parts.reserve(16); }
// Renderers can outlive this system. Register ignores one whose index is not negative, so a stale
// index would keep it from joining another system.
RenderSystem::~RenderSystem() {
    for (MeshRenderer* r : _renderers) r->registryIndex = -1;
}

void RenderSystem::SetRenderer(std::unique_ptr<Renderer> renderer) { _renderer = std::move(renderer); }

// Returns a reference, so the empty stats must be a static object that outlives the call.
const FrameStats& RenderSystem::stats() const {
    static const FrameStats none;
    return _renderer ? _renderer->stats() : none;
}

void RenderSystem::Register(MeshRenderer* r) {
    if (r->registryIndex >= 0) return;
    r->registryIndex = static_cast<int>(_renderers.size());
    _renderers.push_back(r);
}

// The last renderer fills the free slot and has its index updated. The slot is compared with r
// first, so an index that belongs to another list removes nothing. Resetting r comes last because
// r may itself be the one moved.
void RenderSystem::Unregister(MeshRenderer* r) {
    const int i = r->registryIndex;
    if (i < 0 || i >= static_cast<int>(_renderers.size()) || _renderers[static_cast<size_t>(i)] != r) return;
    _renderers[static_cast<size_t>(i)] = _renderers.back();
    _renderers[static_cast<size_t>(i)]->registryIndex = i;
    _renderers.pop_back();
    r->registryIndex = -1;
}

void RenderSystem::Run(FrameStep step) {
    // A renderer that wants no frames skips the gathering too, so _frame and the timings keep
    // their last values.
    if (step != FrameStep::Render || !_renderer || !_renderer->WantsFrames()) return;
    const auto t0 = Clock::now();
    Gather(_frame);
    _timings.gatherMs = MsSince(t0);
    const auto t1 = Clock::now();
    _renderer->Draw(_frame);
    _timings.drawMs = MsSince(t1);
    // What the renderer left for after its first frame, a piece a frame (the
    // loading screen shows meanwhile).
    if (_renderer->StartingUp()) {
        const auto t2 = Clock::now();
        _renderer->ContinueStartUp();
        _timings.startUpMs = MsSince(t2);
    } else {
        _timings.startUpMs = 0;
    }
}

bool RenderSystem::Screenshot(const std::string& path, std::string& error) {
    if (!_renderer) {
        error = "no renderer is installed; nothing has been drawn";
        return false;
    }
    return _renderer->Screenshot(path, error);
}

// Walks up from the object, so the nearest tagged ancestor decides and a part hung below a unit
// takes the unit's colour. On one object the first matching entry of factionColors wins.
Color RenderSystem::AccentFor(const SceneObject& object, const Color& fallback) const {
    for (const SceneObject* o = &object; o; o = o->parentObject())
        for (const auto& f : settings.factionColors)
            if (o->tag == f.tag) return f.color;
    return fallback;
}

void RenderSystem::Gather(RenderFrame& frame) {
    frame.Clear();
    frame.width = Screen::width();
    frame.height = Screen::height();
    frame.light = settings.light;
    frame.cacheStill = settings.cacheStillLayer;
    // A target of height 0 must not divide by zero. The aspect is used only for the default view;
    // a scene camera supplies its own projection.
    const float aspect = static_cast<float>(frame.width) / static_cast<float>(std::max(1, frame.height));
    if (Camera* cam = Camera::main()) {
        frame.camera.view = cam->WorldToCameraMatrix();
        frame.camera.projection = cam->ProjectionMatrix();
        frame.camera.position = cam->transform().position();
        frame.camera.clearColor = cam->backgroundColor;
    } else {
        if (!_reportedNoCamera) {
            _reportedNoCamera = true;
            Log::Info("render: the scene has no camera; drawing from a default view over the field");
        }
        frame.camera = DefaultView(aspect);
    }
    // The batches are indexed by mesh id, so all three arrays grow together when the library has
    // gained meshes. They never shrink, and the instance arrays inside keep their memory.
    if (frame.opaque.size() < static_cast<size_t>(ModelLibrary::MeshCount())) {
        frame.opaque.resize(static_cast<size_t>(ModelLibrary::MeshCount()));
        frame.outlines.resize(frame.opaque.size());
        frame.still.resize(frame.opaque.size());
        for (size_t i = 0; i < frame.opaque.size(); ++i)
            frame.opaque[i].mesh = frame.outlines[i].mesh = frame.still[i].mesh = static_cast<int>(i);
    }
    _viewProj = frame.camera.projection * frame.camera.view;
    // Pixels covered by one world unit at depth 1; ScreenHeight divides it by the real depth. With
    // a 50 degree vertical view and 1080 pixels it is 540 * 2.14, about 1158, so one unit at depth
    // 10 covers about 116 pixels.
    _pixelsPerUnit = 0.5f * static_cast<float>(frame.height) * frame.camera.projection[1][1];
    _impostors = settings.impostorBelowPixels > 0 && _renderer && _renderer->DrawsImpostors();
    // A colour's position in this list is the colour index that AddImpostor puts into a picture's
    // cell, so the order must match factionColors.
    frame.impostorColors.resize(settings.factionColors.size());
    for (size_t i = 0; i < settings.factionColors.size(); ++i) frame.impostorColors[i] = settings.factionColors[i].color;

    _timings.renderers = 0;
    for (size_t i = 0; i < _renderers.size(); ++i) GatherRenderer(*_renderers[i], frame);

    // Blended models far to near.
    const Vector3 eye = frame.camera.position;
    // GatherRenderer leaves depth at 0; it is filled in here from the translation column of each
    // part. The stable sort keeps parts at equal depth in gathering order, so they do not swap
    // from frame to frame.
    for (auto& t : frame.transparent) t.depth = glm::length(Vector3(t.instance.model[3]) - eye);
    std::stable_sort(frame.transparent.begin(), frame.transparent.end(),
                     [](const TransparentInstance& a, const TransparentInstance& b) { return a.depth > b.depth; });

    // Pictures near to far: the depth test runs before a picture's texel is
    // read, so one hidden behind a nearer picture costs next to nothing.
    for (auto& im : frame.impostors) im.distance = glm::length(im.depthAt - eye);
    std::stable_sort(frame.impostors.begin(), frame.impostors.end(),
                     [](const ImpostorInstance& a, const ImpostorInstance& b) { return a.distance < b.distance; });

    if (auto* particles = World::Current().FindSystem<ParticleSimulation>()) particles->Gather(frame.particles, eye);
    frame.ui = CurrentUIDrawList();
}

void RenderSystem::GatherRenderer(MeshRenderer& r, RenderFrame& frame) {
    if (!r.isEnabledInScene()) return;
    const Model* model = r.model();
    if (!model || model->parts.empty()) return;
    Material* mat = r.sharedMaterial();

    MeshInstance base;
    base.color = mat->GetColor(kColorId);
    base.color.w *= model->baseAlpha;
    if (model->transparent && base.color.w <= 0.002f) return;  // fully faded: nothing to blend
    const Color accentFallback = mat->GetColor(kAccentId);
    base.accent = r.factionTint ? AccentFor(*r.gameObject(), accentFallback) : accentFallback;
    base.fresnel = mat->GetColor(kFresnelColorId);
    // The stronger of the model's and the material's emission wins. The last value stays 0, which
    // means a hard edge.
    base.params = {mat->GetFloat(kFresnelBiasId), mat->GetFloat(kFresnelMultiplierId),
                   std::max(model->emission, mat->GetFloat(kEmissionId)), 0};

    // A posed model without an animator is looked up again every frame, so one added later is
    // found; an unposed model is looked up once.
    if (!r.lookupsDone || (!r.cachedAnimator && model->style != PoseStyle::None)) ResolveRendererLookups(r);
    PoseInput pose;
    pose.time = static_cast<float>(Time::time());
    // Gives each object a fixed offset between 0 and about 16.6; id 100, for example, gives 3 *
    // 0.173 = 0.519.
    pose.seed = static_cast<float>(r.InstanceId() % 97) * 0.173f;
    ReadAnimatorPose(r, pose);

    // EvaluatePose writes one matrix per part through a plain pointer, so the array must have its
    // size first. It is shared by all renderers, and the matrices are multiplied into the
    // instances below before the next model overwrites them.
    _parts.resize(model->parts.size());
    EvaluatePose(*model, pose, _parts.data());
    const Matrix4 world = r.transform().LocalToWorld();
    const Outline* outline = r.cachedOutline.Get();
    const bool outlined = outline && outline->isEnabledInScene() && outline->frontEnabled && outline->width > 0;

    // Still: an unposed, unblended, unoutlined model drawn at the same place
    // for a few frames; flying arrows never are, a gate that stops is soon.
    r.stillFrames = world == r.lastWorld ? r.stillFrames + 1 : 0;
    r.lastWorld = world;
    // The count restarts at the smallest change of the matrix, so with stillAfterFrames above 0 a
    // model that moves is back among the opaque parts in the same frame.
    const bool still = model->style == PoseStyle::None && !model->transparent && !outlined &&
                       r.stillFrames >= settings.stillAfterFrames;
    const float screenHeight = model->hasLowDetail() ? ScreenHeight(*model, world) : 0;
    // AddImpostor stands last because it adds the picture itself when it succeeds. When it
    // declines, the unit goes on to be drawn as meshes. The low-detail test is repeated because
    // the height is 0 for models without one, which would pass the threshold.
    if (_impostors && model->hasLowDetail() && !outlined && screenHeight < settings.impostorBelowPixels &&
        AddImpostor(*model, world, pose, base, frame)) {
        if (r.castShadows && model->shadowRadius > 0 && settings.drawShadows) AddShadow(*model, world, frame);
        ++_timings.renderers;
        return;
    }
    const bool lowDetail = model->hasLowDetail() && screenHeight < settings.lowDetailBelowPixels;

    for (size_t p = 0; p < model->parts.size(); ++p) {
        MeshInstance inst = base;
        inst.model = world * _parts[p];
        const int mesh = model->MeshOf(p, lowDetail);
        if (model->transparent) {
            // The depth is a placeholder until Gather has all the parts and the eye position.
            frame.transparent.push_back({mesh, 0, inst});
        } else if (still && model->parts[p].role == PartRole::Static) {
            // Only parts with the Static role may enter the cached layer; the others are drawn
            // afresh even when the model stands still.
            frame.still[static_cast<size_t>(mesh)].instances.push_back(inst);
        } else {
            frame.opaque[static_cast<size_t>(mesh)].instances.push_back(inst);
            if (outlined) {
                // The outline uses the same mesh and matrix as the part, so both have the same
                // detail level. Its params are replaced whole, because x means the width here and
                // not the fresnel bias.
                MeshInstance o = inst;
                o.color = outline->color;
                o.params = {outline->width, 0, 0, 0};
                frame.outlines[static_cast<size_t>(mesh)].instances.push_back(o);
            }
        }
    }
    if (r.castShadows && !model->transparent && model->shadowRadius > 0 && settings.drawShadows)
        AddShadow(*model, world, frame);
    ++_timings.renderers;
}

// Approximate height in pixels: w is the depth in front of the camera and the length of the Y axis
// is the vertical scale. A model 2 units high at depth 40, with 1158 pixels per unit, gives about
// 58. The tilt of the view is ignored. At or behind the eye the result is 0, which counts as
// small.
float RenderSystem::ScreenHeight(const Model& model, const Matrix4& world) const {
    const float w = (_viewProj * world[3]).w;
    if (w <= 1e-3f) return 0;  // at or behind the eye
    return model.height * glm::length(Vector3(world[1])) * _pixelsPerUnit / w;
}

// Returns false, leaving the frame untouched, when no picture fits the unit; the caller then draws
// the model. The picture is appended only after every check has passed.
bool RenderSystem::AddImpostor(const Model& model, const Matrix4& world, const PoseInput& pose,
                               const MeshInstance& base, RenderFrame& frame) const {
    // The pictures are lit and coloured plainly: no glow, no rim, no blending.
    if (model.transparent || base.params.z > 0 || (base.fresnel.w > 0 && Vector3(base.fresnel) != Vector3(0)))
        return false;
    const int kind = ImpostorCatalog::KindOf(&model);
    if (kind < 0) return false;
    int color = -1;
    // The accent must equal a faction colour exactly; a unit with any other accent, such as its
    // material's own, has no picture.
    for (size_t i = 0; i < frame.impostorColors.size() && color < 0; ++i)
        if (frame.impostorColors[i] == Color(base.accent)) color = static_cast<int>(i);
    if (color < 0) return false;
    // Upright, evenly scaled and above ground: a dragged unit tilts, a dead one sinks.
    const float scale = glm::length(Vector3(world[1]));
    const Vector3 up = Vector3(world[1]) / std::max(scale, 1e-6f);
    // An up.y of 0.995 allows a tilt of a little under 6 degrees, and the X and Y scales may
    // differ by 1 percent.
    if (up.y < 0.995f || std::abs(glm::length(Vector3(world[0])) - scale) > 0.01f * scale) return false;
    const Vector3 origin(world[3]);
    if (origin.y < settings.groundHeight - 0.02f) return false;

    const Vector3 centre = origin + kUp * (0.5f * model.height * scale);
    const Vector3 toUnit = centre - frame.camera.position;
    const float across = std::sqrt(toUnit.x * toUnit.x + toUnit.z * toUnit.z);
    // Angle at which the camera looks down on the unit's middle: 10 units above and 10 across
    // gives 45 degrees. Almost straight overhead the direction across is undefined, so the next
    // line declines that case.
    const int band = ImpostorCatalog::BandOf(glm::degrees(std::atan2(-toUnit.y, across)));
    if (band < 0 || across < 1e-3f) return false;
    const Vector3 forward(world[2]);
    // The unit's heading relative to the line of sight, both measured from +Z towards +X; 0 means
    // it faces away from the camera. The difference is not wrapped, so 170 against -170 degrees
    // gives 340.
    const float yaw = std::atan2(forward.x, forward.z) - std::atan2(toUnit.x, toUnit.z);
    const int facing = ImpostorCatalog::FacingOf(glm::degrees(yaw));

    ImpostorInstance im;
    im.origin = origin;
    im.scale = scale;
    im.middle = centre.y - origin.y;
    // The picture takes the depth of the unit's front at mid height, so a
    // unit lying towards the camera still stands above the ground behind it.
    im.depthAt = centre - toUnit / glm::length(toUnit) * (1.1f * scale);
    im.cell = ImpostorCatalog::CellIndex(kind, ImpostorCatalog::PoseOf(pose), facing, band, color);
    im.tint = base.color;
    frame.impostors.push_back(im);
    return true;
}

void RenderSystem::AddShadow(const Model& model, const Matrix4& world, RenderFrame& frame) const {
    const Vector3 pos(world[3]);
    const float height = pos.y - settings.groundHeight;
    if (height < -0.25f) return;  // sunk into the ground
    // Fades as the unit rises (dragged units float); gone at 4 units up.
    const float fade = std::clamp(1.0f - height / 4.0f, 0.0f, 1.0f);
    // One unit above the ground the fade is 0.75, at two units 0.5. Below the ground, down to the
    // limit above, the clamp holds it at 1.
    if (fade <= 0) return;
    const float scale = glm::length(Vector3(world[0]));
    MeshInstance s;
    // The disc is placed at ground height, not at the unit's own, so it stays on the ground under
    // a lifted unit. It takes the unit's scale but not its rotation.
    s.model = glm::translate(Matrix4(1.0f), {pos.x, settings.groundHeight, pos.z}) *
              glm::scale(Matrix4(1.0f), Vector3(model.shadowRadius * scale));
    s.color = {1, 1, 1, settings.shadowAlpha * fade};
    s.accent = {0, 0, 0, 1};
    s.params = {0, 0, 0, 1.0f};  // soft edge over the unit disc
    frame.shadows.push_back(s);
}

}  // namespace Engine
