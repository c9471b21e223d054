// An agent that walks its object over a navigation surface, in the surface's crowd.
//
// While active and enabled the agent is in the crowd of the surface it stands
// on (the first built surface whose ground holds its position, else the first
// built one) and the NavigationSystem moves its object's transform every
// frame in the MoveAgents step: position on the surface (+ `baseOffset`), and,
// with `updateRotation`, a turn towards its velocity at `angularSpeed`.
// Disabled (or its object inactive) it is out of the crowd and moves nothing;
// enabled again it is put back where its object stands, on the nearest
// walkable point. It keeps its destination and stop flag through a disable,
// a rebuild of the surface and a Warp, and walks on when it can.
//
// Orders are planned at once: after SetDestination the agent has its path
// and walks in this frame's update. A destination off the surface (inside a
// castle) or on a part the agent cannot reach becomes the nearest reachable
// point; of points about as near (a castle's front and back) the one nearer
// the agent. The agent brakes so that it halts `stoppingDistance` short of the
// end of its path; pushed further than a little away by others it walks back.
// Separation from neighbours fades out over its last two units, so a crowd at
// a spot does not hold a newcomer off it. Moving the object's transform by
// hand while the agent is enabled warps the agent there.
//
// Contracts: main thread only. SetDestination and Warp on a disabled agent do
// nothing and return false; SetStopped and ResetPath are kept for when it is
// enabled again. The surface is carved for the surface's `agentRadius`: an
// agent of a larger `radius` may brush obstacles by the difference.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {

class NavCrowd;
class NavSurface;

class NavAgent : public Behaviour<NavAgent> {
public:
    // How hard the agent works to keep out of others' way. The figures are one
    // crowd update of 200 walking agents on this project's machine (bench/navigation).
    enum class Avoidance : int {
        None = 0,    // collisions resolved, no steering round others        (0.37 ms)
        Low = 1,     // + separation and turn anticipation: the game's choice (0.38 ms)
        Medium = 2,  // + sampled velocity obstacles, path shortcuts          (0.81 ms)
        High = 3,    // the same with a finer velocity sampling               (1.24 ms)
    };

    NavAgent();
    ~NavAgent() override;

    // ---- authored ----------------------------------------------------------------
    float speed = 3.5f;             // world units / second, >= 0: top walking speed
    float acceleration = 8.0f;      // world units / second², > 0: speeding up and braking
    float angularSpeed = 360.0f;    // degrees / second, >= 0: turning with `updateRotation`
    float stoppingDistance = 0.0f;  // world units, >= 0: halt this short of the path's end
    float radius = 0.5f;            // world units, > 0: body size in the crowd
    float height = 2.0f;            // world units, > 0
    float baseOffset = 0.0f;        // world units: the transform sits this high above the surface
    bool updatePosition = true;     // the agent moves the transform
    bool updateRotation = true;     // the agent turns the transform towards its velocity
    Avoidance avoidance = Avoidance::Low;

    // ---- orders ------------------------------------------------------------------
    // Walks to `target` (or the nearest reachable point). False when disabled.
    // An enabled agent that no surface holds yet keeps it for when one does.
    bool SetDestination(const Vector3& target);
    // Forgets the destination; the agent brakes to a halt.
    void ResetPath();
    // Stopped: the agent halts at once (velocity zero) and keeps its path; false walks on.
    void SetStopped(bool stopped);
    // Puts the agent at the surface point nearest `position` at once, keeping its
    // destination. False when disabled or no surface is near.
    bool Warp(const Vector3& position);

    // ---- state -------------------------------------------------------------------
    [[nodiscard]] bool isStopped() const noexcept { return _live.stopped; }
    // In a crowd (enabled and on a surface).
    [[nodiscard]] bool isOnNavMesh() const noexcept { return _live.crowd != nullptr; }
    [[nodiscard]] Vector3 velocity() const;
    [[nodiscard]] Vector3 desiredVelocity() const;
    // The end of the current path: the nearest reachable point to what was asked.
    [[nodiscard]] Vector3 destination() const;
    // A destination is set and a path towards it exists (also while halted at its end).
    [[nodiscard]] bool hasPath() const;
    // A destination is set and its path is still being planned (only while no
    // surface holds the agent: orders are planned at once otherwise).
    [[nodiscard]] bool pathPending() const;
    // The last request could only be served by a nearer reachable point.
    [[nodiscard]] bool isPathPartial() const noexcept { return _live.partial; }
    // Along the path to its end, world units; 0 without a destination.
    [[nodiscard]] float remainingDistance() const;

    // ---- engine side (NavigationSystem, NavSurface) ---------------------------------
    // Enters `crowd` at the object's position (or the nearest walkable point).
    bool Place(NavCrowd& crowd, NavSurface& surface);
    // Leaves the crowd; returns where it stood.
    void Unplace();
    // Before the crowd's step: hand moves, parameter changes, braking.
    void PreStep();
    // After the crowd's step: move and turn the transform.
    void PostStep(float dt);
    [[nodiscard]] int crowdIndex() const noexcept { return _live.index; }
    [[nodiscard]] NavSurface* surface() const noexcept { return _live.surface; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    struct Live {
        NavCrowd* crowd = nullptr;  // the crowd it is in (owned by `surface`)
        NavSurface* surface = nullptr;
        int index = -1;  // slot in the crowd
        bool hasDestination = false;
        Vector3 requested{0};  // what SetDestination was given
        bool stopped = false;
        bool partial = false;
        bool arrived = false;  // halted at its stopping distance
        bool placeFailedLogged = false;
        Vector3 written{0};   // the transform position the agent last wrote
        Vector3 velocity{0};  // kept across a move to another crowd
    };
    // Plans the path to `requested` now; true when laid, false when the crowd
    // will plan it instead (or there is no surface point near it at all).
    bool RequestPath();
    void ApplyParams();
    void ZeroVelocity();

    Live _live;  // not a registered field: a clone starts out of any crowd, with no mesh
};

}  // namespace Engine
