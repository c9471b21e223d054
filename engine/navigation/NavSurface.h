// The walkable surface of a field, and the crowd of agents that walk on it.
//
// A NavSurface sits on the field object. Its walkable ground is the top face
// of a box: `center` and `size` local to the object, or, when `size` is left
// at zero, the object's own BoxCollider. BuildNavMesh() voxelises that ground
// and carves every obstacle out of it (NavMeshBuilder.h); it runs when the
// surface starts (`buildOnStart`) and whenever the game asks, for instance
// after a building falls or an obstacle expires. A rebuild keeps agents where
// they stand: each is put into the new crowd at its position (or the nearest
// walkable point, if something now stands there), with its velocity and
// destination, and its path is planned at once so nobody pauses.
//
// What carves. Unless a NavObstacle (NavObstacle.h) says otherwise, a
// collider carves when it is enabled on an active object, is not a trigger,
// is not on one of `ignoreLayers` (by default the ground and area layers),
// is not on the surface's own object, and its object has no NavAgent on
// itself or a parent (units never carve). Castles, gates and obstacles carve
// with their solid colliders; units (trigger capsules with agents) and the
// ground areas do not. Boxes carve their rotated footprint, spheres and
// capsules a polygon around them, from their bottom to their top.
//
// Ownership: the surface owns its mesh and crowd (NavCrowd). Agents are not
// owned; they register with the NavigationSystem and place themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"
#include "engine/navigation/NavMeshBuilder.h"

namespace Engine {

class NavAgent;
class NavCrowd;

class NavSurface : public Behaviour<NavSurface> {
public:
    NavSurface();
    ~NavSurface() override;

    // ---- authored --------------------------------------------------------------
    float agentRadius = 0.5f;     // world units, > 0: clearance from obstacles and the ground's edge
    float agentHeight = 2.0f;     // world units, > 0: obstacles lower than this above the floor block it
    float agentMaxClimb = 0.4f;   // world units, >= 0: step height agents walk up
    float agentMaxSlope = 45.0f;  // degrees, 0..89
    float cellSize = 0.2f;        // world units, > 0: voxel width (build time ~ 1 / cellSize²)
    float cellHeight = 0.1f;      // world units, > 0: voxel height
    Vector3 center{0, 0, 0};      // local: centre of the ground box
    Vector3 size{0, 0, 0};        // local, world units; all zero = this object's BoxCollider
    // Colliders on these layers never carve (names of Layers.h).
    std::vector<std::string> ignoreLayers{"PlayingField", "PlacementArea", "ForbiddenArea"};
    bool buildOnStart = true;  // build when the surface starts
    int maxAgents = 128;       // first crowd capacity, 1..kMaxCrowdAgents; doubles whenever it is full
    // Agents one crowd holds at most: the crowd's arrays are sized by it, so
    // a larger number only costs memory (and past 2^28 overflows its sizes).
    static constexpr int kMaxCrowdAgents = 4096;

    // ---- building --------------------------------------------------------------
    // Builds (or rebuilds) the surface now from the scene as it is. False, with
    // one error on the log, when nothing walkable results; a previous surface
    // then stays in use.
    bool BuildNavMesh();
    // The same as BuildNavMesh (the name the game's rebuild calls use).
    bool UpdateNavMesh() { return BuildNavMesh(); }
    // Drops the surface; its agents stay where they are, out of any crowd.
    void RemoveData();

    // ---- queries ---------------------------------------------------------------
    [[nodiscard]] bool HasNavMesh() const noexcept;
    // Nearest surface point within `maxDistance` world units of `p` (horizontally; vertically
    // within the agent height). False when there is none.
    bool SamplePosition(const Vector3& p, float maxDistance, Vector3& hit) const;
    // A walkable polygon lies directly above or below `p` within `verticalTolerance`.
    [[nodiscard]] bool IsWalkable(const Vector3& p, float verticalTolerance = 0.5f) const;
    // Straight-line corners of the path from `from` to `to` (or to the nearest reachable
    // point), both ends included. False when either end is off the surface.
    bool CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) const;

    // ---- figures of the last build -------------------------------------------------
    [[nodiscard]] int buildCount() const noexcept { return _live.buildCount; }
    [[nodiscard]] int polygonCount() const noexcept { return _live.polygons; }
    [[nodiscard]] int carvedCount() const noexcept { return _live.carved; }
    [[nodiscard]] double lastBuildMilliseconds() const noexcept { return _live.lastBuildMs; }
    [[nodiscard]] Vector3 boundsMin() const noexcept { return _live.boundsMin; }
    [[nodiscard]] Vector3 boundsMax() const noexcept { return _live.boundsMax; }

    // ---- engine side -----------------------------------------------------------
    // The live crowd, or nullptr before the first build.
    [[nodiscard]] NavCrowd* crowd() const noexcept { return _live.crowd.get(); }
    // Gathers the walkable ground and the carved volumes as the build sees them.
    bool GatherInput(NavBuildInput& input, std::string& error) const;
    // A crowd with room for one more agent (grows it when full).
    NavCrowd* CrowdWithRoom();
    [[nodiscard]] NavBuildSettings Settings() const;
    [[nodiscard]] bool ContainsXZ(const Vector3& p) const noexcept;

protected:
    void OnEnabled() override;
    void OnStart() override;
    void OnDisabled() override;

private:
    // Moves every agent of the current crowd into `next` (rebuilds and growth).
    void Rehome(std::unique_ptr<NavCrowd> next);

    struct Live {
        std::unique_ptr<NavCrowd> crowd;
        int buildCount = 0;
        int polygons = 0;
        int carved = 0;
        double lastBuildMs = 0;
        Vector3 boundsMin{0}, boundsMax{0};
        bool started = false;
        bool reportedMaxAgents = false, reportedFull = false;  // each said once
    };
    Live _live;  // not a registered field: a clone starts out of any crowd, with no mesh
};

}  // namespace Engine
