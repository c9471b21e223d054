// The order of one frame: the table of contents of World::Step().
//
// Every step of a frame is named here, once, in the order it runs. The world
// does its own work in the steps marked "world"; each engine system claims
// the steps it runs in (System::Steps()) and is called there, never by a
// number of its own. A step claimed by more than one system runs them in the
// order they were installed; the engine's systems each have a step to
// themselves, so the order below is the whole story:
//
//   step             run by               what happens
//   PollInput        InputSystem          pointer and touches (SDL or scripted) become this frame's state
//   SyncColliders    PhysicsWorld         moved transforms reach the collider index
//   RoutePointer     UISystem             UI layout, then pointer callbacks (down, up, click, drag)
//   Start            world                OnStart of components that have not started yet
//   Update           world                Update of every active, enabled, started component
//   DeliverAssets    AssetLoaderSystem    finished background loads call their listeners
//   Routines         world                routines waiting for the next frame, seconds or a condition
//   Animate          AnimationSystem      animators advance; clip events call the game
//   MoveAgents       NavigationSystem     navigation agents steer and move
//   Timelines        TimelineSystem       directors advance and fire their markers
//   AfterUpdate      world                AfterUpdate of every active, enabled, started component
//   Tweens           TweenSystem          tweens advance (scaled and unscaled)
//   Particles        ParticleSimulation   emitters (moved by tweens) emit and particles age
//   MixAudio         AudioSystem          sources (volumes set by tweens) reach the mixer
//   Destroy          world                deferred and due delayed Destroy
//   LoadScenes       world                queued scene loads and unloads, then what they destroyed
//   LayOutUI         UISystem             layout and the UI draw list          (drawing)
//   Render           RenderSystem         the renderer draws (none headless)   (drawing)
//   EndOfFrame       world                late Destroy, then routines waiting for the end of the frame
//
// A Destroy requested anywhere in the frame is carried out before the
// end-of-frame routines run (in Destroy, or at the start of EndOfFrame for
// one requested later), so an end-of-frame routine sees the object gone. The drawing steps change nothing
// the simulation reads: a frame stepped without drawing (a window catching up
// on a late frame) plays exactly as one that draws.
#pragma once

#include <cstddef>

namespace Engine {

enum class FrameStep : int {
    PollInput = 0,
    SyncColliders,
    RoutePointer,
    Start,
    Update,
    DeliverAssets,
    Routines,
    Animate,
    MoveAgents,
    Timelines,
    AfterUpdate,
    Tweens,
    Particles,
    MixAudio,
    Destroy,
    LoadScenes,
    LayOutUI,
    Render,
    EndOfFrame,
    Count
};

inline constexpr int kFrameStepCount = static_cast<int>(FrameStep::Count);

// One row of the table above.
struct FrameStepInfo {
    FrameStep step;
    const char* name;
    bool drawing;  // skipped by a step that does not draw (World::Step(dt, false))
};

inline constexpr FrameStepInfo kFrameSteps[kFrameStepCount] = {
    {FrameStep::PollInput, "PollInput", false},   {FrameStep::SyncColliders, "SyncColliders", false},
    {FrameStep::RoutePointer, "RoutePointer", false}, {FrameStep::Start, "Start", false},
    {FrameStep::Update, "Update", false},         {FrameStep::DeliverAssets, "DeliverAssets", false},
    {FrameStep::Routines, "Routines", false},     {FrameStep::Animate, "Animate", false},
    {FrameStep::MoveAgents, "MoveAgents", false}, {FrameStep::Timelines, "Timelines", false},
    {FrameStep::AfterUpdate, "AfterUpdate", false}, {FrameStep::Tweens, "Tweens", false},
    {FrameStep::Particles, "Particles", false},   {FrameStep::MixAudio, "MixAudio", false},
    {FrameStep::Destroy, "Destroy", false},       {FrameStep::LoadScenes, "LoadScenes", false},
    {FrameStep::LayOutUI, "LayOutUI", true},      {FrameStep::Render, "Render", true},
    {FrameStep::EndOfFrame, "EndOfFrame", false},
};

constexpr bool FrameTableInOrder() {
    for (int i = 0; i < kFrameStepCount; ++i)
        if (static_cast<int>(kFrameSteps[i].step) != i) return false;
    return true;
}
static_assert(FrameTableInOrder(), "kFrameSteps lists every FrameStep once, in enum order");

constexpr const FrameStepInfo& StepInfo(FrameStep s) { return kFrameSteps[static_cast<size_t>(s)]; }
const char* StepName(FrameStep s) noexcept;

}  // namespace Engine
