// The live half of a navigation surface: its Detour mesh, a query object and
// the DetourCrowd that moves the surface's agents.
//
// Internal to engine/navigation: NavSurface owns one per build, NavAgent
// places itself in it, NavigationSystem steps it. A rebuild or a crowd that
// has run out of slots makes a new NavCrowd and moves every agent over.
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/navigation/NavMeshBuilder.h"

namespace Engine {

class NavAgent;

// Velocity-obstacle configurations set on every crowd, by NavAgent::Avoidance.
enum class NavAvoidanceConfig : unsigned char { Medium = 0, High = 1 };

class NavCrowd {
public:
    NavCrowd(NavMeshPtr mesh, int capacity, float maxAgentRadius);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    [[nodiscard]] bool ok() const noexcept { return _crowd != nullptr; }
    [[nodiscard]] int capacity() const noexcept { return _capacity; }
    [[nodiscard]] int agentCount() const noexcept { return _agentCount; }
    [[nodiscard]] dtCrowd& crowd() noexcept { return *_crowd; }
    [[nodiscard]] dtNavMeshQuery& query() noexcept { return *_query; }
    [[nodiscard]] const dtNavMeshQuery& query() const noexcept { return *_query; }
    [[nodiscard]] const dtQueryFilter& filter() const noexcept { return _filter; }
    [[nodiscard]] const dtNavMesh& mesh() const noexcept { return *_mesh; }
    // Hands the mesh over (to a new crowd of another capacity).
    [[nodiscard]] NavMeshPtr TakeMesh() noexcept { return std::move(_mesh); }

    // The surface point nearest `p`, searching ever wider up to `maxHorizontal`
    // world units around it (and `maxVertical` above and below). 0 when none.
    dtPolyRef Nearest(const Vector3& p, float maxHorizontal, float maxVertical, Vector3& out) const;

    // Like Nearest, for a destination: of the surface points about as near `target`
    // (within half a unit of the nearest), the one nearest `from`, so a unit sent
    // to a castle's middle stops at the castle's near side, not its far one.
    dtPolyRef NearestTowards(const Vector3& target, const Vector3& from, float maxHorizontal, float maxVertical,
                             Vector3& out) const;

    // Finds a path from the agent's polygon to (ref, pos) and lays it in the
    // agent's corridor at once, as the crowd would after its path request. An
    // unreachable end is replaced by the nearest reachable point. False when
    // no path starts at the agent's polygon.
    bool InstallPath(int index, dtPolyRef targetRef, const Vector3& targetPos);
    // The point nearest `target` on any polygon reachable from `start` (ties as in
    // NearestTowards, by distance to `from`); 0 when none.
    dtPolyRef NearestReachable(dtPolyRef start, const Vector3& from, const Vector3& target, Vector3& out);

    // Slot bookkeeping: which NavAgent sits in each crowd index.
    int Add(NavAgent* agent, const Vector3& position, const dtCrowdAgentParams& params);
    void Remove(int index);
    [[nodiscard]] NavAgent* AgentAt(int index) const { return _agents[static_cast<size_t>(index)]; }

    // Advances the crowd; dt > 0.
    void Step(float dt);

private:
    NavMeshPtr _mesh;
    dtNavMeshQuery* _query = nullptr;
    dtCrowd* _crowd = nullptr;
    dtQueryFilter _filter;
    int _capacity = 0;
    int _agentCount = 0;
    std::vector<NavAgent*> _agents;  // by crowd index; nullptr in free slots
    std::vector<dtPolyRef> _pathBuffer;
    std::vector<dtPolyRef> _reachBuffer;  // scratch of NearestReachable, made on first use
    std::vector<Vector3> _reachPoints;
    std::vector<float> _reachDistances;
};

// Engine vectors and Detour's float triples.
inline const float* Dt(const Vector3& v) noexcept { return &v.x; }
inline Vector3 FromDt(const float* p) noexcept { return {p[0], p[1], p[2]}; }

}  // namespace Engine
