// The render system: gathers what the world shows and has the renderer draw it.
//
// In the Render step it walks the active MeshRenderers, poses and colours
// their parts into instance batches (one per part mesh), adds soft ground
// shadows, outlines, particles and the UI draw list, and hands the frame to
// the installed Renderer. Without a renderer, or with the NullRenderer
// (headless), it gathers nothing. Screenshots read the frame just drawn.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Renderer.h"

namespace Engine {

class MeshRenderer;
struct Model;
struct PoseInput;

struct FactionColor {
    std::string tag;
    Color color;
};

struct RenderSettings {
    LightSettings light;
    // Accent colours by the tag of a renderer's object or nearest tagged ancestor.
    std::vector<FactionColor> factionColors{{"Player", {0.16f, 0.45f, 1.0f, 1}},
                                            {"Opponent", {0.92f, 0.16f, 0.12f, 1}}};
    float groundHeight = 0;     // world y of the ground the soft shadows fall on
    float shadowAlpha = 0.32f;  // darkness of a soft shadow, 0..1
    bool drawShadows = true;
    // Units shorter than this on screen are drawn with their low-detail meshes.
    float lowDetailBelowPixels = 130;
    // Units shorter than this on screen are drawn as impostor pictures where
    // the renderer has them (Impostors.h); pixels, 0 = never. The atlas holds
    // about 32 pixels a world unit, so a 1.8-unit warrior's picture is about
    // 58 pixels tall: up to 90 it is magnified by half at most.
    float impostorBelowPixels = 90;
    // Keep the still parts (field, castles, gates) in a cached layer that is
    // copied into each frame and redrawn only when they, the camera or the
    // light change. Off by default: on the software rasteriser the copy and
    // the castles' depth cost as much as drawing the vertex-lit field (about
    // 2 ms at 720 x 1280); worth it where the still scene is dearer to draw.
    bool cacheStillLayer = false;
    // Frames a model must stand still before it counts as still.
    int stillAfterFrames = 3;
};

// Time spent by the last frame, for the performance monitor and benches.
struct RenderTimings {
    double gatherMs = 0;  // walking renderers and particles into the frame
    double drawMs = 0;    // the renderer's Draw (GL calls; the GPU may still be busy)
    double startUpMs = 0; // a piece of the renderer's start-up done after the frame
    int renderers = 0;    // renderers drawn
};

class RenderSystem final : public System {
public:
    RenderSystem();
    ~RenderSystem() override;

    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::Render}; }
    void Run(FrameStep step) override;

    // Takes the renderer; nullptr removes it (nothing is drawn).
    void SetRenderer(std::unique_ptr<Renderer> renderer);
    [[nodiscard]] Renderer* renderer() const noexcept { return _renderer.get(); }

    RenderSettings settings;

    // Writes the frame drawn last as a PNG; false with `error` set.
    bool Screenshot(const std::string& path, std::string& error);

    [[nodiscard]] const FrameStats& stats() const;
    [[nodiscard]] const RenderTimings& timings() const noexcept { return _timings; }
    [[nodiscard]] const RenderFrame& lastFrame() const noexcept { return _frame; }
    [[nodiscard]] size_t rendererCount() const noexcept { return _renderers.size(); }

    // Gathers the frame without drawing it (benches measure this apart).
    void Gather(RenderFrame& frame);

    // Used by MeshRenderer.
    void Register(MeshRenderer* r);
    void Unregister(MeshRenderer* r);

private:
    void GatherRenderer(MeshRenderer& r, RenderFrame& frame);
    [[nodiscard]] Color AccentFor(const SceneObject& object, const Color& fallback) const;
    void AddShadow(const Model& model, const Matrix4& world, RenderFrame& frame) const;
    // Adds the unit as an impostor and returns true when the atlas holds a
    // picture of it as it stands; false leaves it to its meshes.
    bool AddImpostor(const Model& model, const Matrix4& world, const PoseInput& pose, const MeshInstance& base,
                     RenderFrame& frame) const;
    // Pixels from its feet to the top of its head at rest, seen from the frame's camera.
    [[nodiscard]] float ScreenHeight(const Model& model, const Matrix4& world) const;

    std::unique_ptr<Renderer> _renderer;
    std::vector<MeshRenderer*> _renderers;
    RenderFrame _frame;
    RenderTimings _timings;
    std::vector<Matrix4> _parts;  // pose scratch
    Matrix4 _viewProj{1.0f};      // of the frame being gathered
    float _pixelsPerUnit = 0;     // screen pixels of one world unit at view depth 1
    bool _impostors = false;      // the frame being gathered may hold impostors
    bool _reportedNoCamera = false;
};

}  // namespace Engine
