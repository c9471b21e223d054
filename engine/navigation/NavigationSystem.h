// The navigation service of a world: knows every enabled NavSurface and
// NavAgent and steps the crowds once per frame in the MoveAgents step.
//
// One frame: for each built surface, agents pick up hand moves and parameter
// changes, the crowd advances by the frame's game time (in steps of at most
// kMaxStep, so a long frame does not tunnel), and agents write their
// transforms. A frame with no game time (paused) moves nothing. Agents enabled
// before any surface was built are placed when one is.
//
// Obtain it with World::GetSystem<NavigationSystem>(); components register
// themselves, nothing else needs to.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

namespace Engine {

class NavAgent;
class NavSurface;

class NavigationSystem final : public System {
public:
    static constexpr float kMaxStep = 1.0f / 15.0f;  // seconds per crowd update, at most

    void Run(FrameStep step) override;
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::MoveAgents}; }

    // Steps every crowd by `dt` game seconds (the MoveAgents step calls this with the frame's time).
    void Update(float dt);

    void Register(NavSurface* surface);
    void Unregister(NavSurface* surface);
    void Register(NavAgent* agent);
    void Unregister(NavAgent* agent);

    // Places every registered agent that is in no crowd yet (after a build).
    void PlaceWaitingAgents();
    // The surface an agent at `p` belongs to: the first built one whose ground
    // holds p, else the first built one; nullptr when none is built.
    [[nodiscard]] NavSurface* SurfaceFor(const Vector3& p) const;

    [[nodiscard]] const std::vector<NavSurface*>& surfaces() const noexcept { return _surfaces; }
    [[nodiscard]] const std::vector<NavAgent*>& agents() const noexcept { return _agents; }

    // The world's system if it exists (never creates one).
    [[nodiscard]] static NavigationSystem* Find();
    // The current world's system, created on first use.
    [[nodiscard]] static NavigationSystem& Get();

private:
    std::vector<NavSurface*> _surfaces;   // enabled surfaces, in enabling order
    std::vector<NavAgent*> _agents;       // enabled agents, in enabling order
    std::vector<NavAgent*> _stepScratch;  // reused per frame
};

}  // namespace Engine
