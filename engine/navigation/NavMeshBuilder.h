// Builds a Detour navigation mesh from walkable triangles and obstacle volumes.
//
// This is the Recast pipeline with nothing of the scene in it, so it can be
// tested and measured on its own; `NavSurface` gathers the scene's geometry and
// calls it. Steps: voxelise the walkable triangles; keep the spans an agent
// fits on; mark every obstacle volume unwalkable; erode by the agent radius
// (so the carved holes and the ground's edge keep that clearance); regions
// (layer partition by default: on open ground nearly the watershed's polygons
// at a third of its cost); contours; polygons; a single Detour tile. On the
// battle field (20 × 40, two castles, four obstacles) at the default 0.2 cell
// size a build takes about 3 ms on this project's machine (bench/navigation).
//
// Obstacles are marked, not voxelised: a closed box is hollow to the
// voxeliser, so its inside (and its roof) would stay walkable. A volume blocks
// a floor when it overlaps the agent's body standing there, that is when its
// bottom is less than one agent height above the floor and its top more than
// one climb below it.
//
// Every polygon gets area 0 and flag kNavWalkable: Detour's default query
// filter rejects polygons whose flags are 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

class dtNavMesh;

namespace Engine {

inline constexpr unsigned short kNavWalkable = 0x01;  // the flag of every polygon

// How the walkable cells are cut into regions before polygons are made.
enum class NavPartition : int {
    Watershed = 0,  // the best polygons, the slowest (a distance field first)
    Layers = 1,     // nearly as good on open ground, much faster
    Monotone = 2,   // fastest; long thin polygons
};

// Authored tuning of a build; every length in world units.
struct NavBuildSettings {
    float agentRadius = 0.5f;     // > 0: clearance from obstacles and edges
    float agentHeight = 2.0f;     // > 0: headroom an agent needs
    float agentMaxClimb = 0.4f;   // >= 0: step height an agent walks up
    float agentMaxSlope = 45.0f;  // degrees, 0..89: steepest walkable ground
    float cellSize = 0.2f;        // > 0: voxel width; finer is exacter and slower (cost ~ 1/cellSize²)
    float cellHeight = 0.1f;      // > 0: voxel height
    float minRegionArea = 2.0f;   // square world units: smaller islands are dropped
    float edgeMaxLength = 12.0f;  // longest polygon edge along the border
    float edgeMaxError = 1.3f;    // voxels: how far simplified borders may stray
    NavPartition partition = NavPartition::Layers;
    // Drop ledges and low overhangs (needed for stacked or stepped geometry; the
    // field's flat ground has none, and the filters cost a tenth of a build).
    bool filterLedges = false;
};

// A vertical prism: a convex footprint on the ground plane between two heights.
struct NavObstacleVolume {
    std::vector<Vector2> footprint;  // x, z of a convex polygon (any winding)
    float minY = 0;
    float maxY = 0;
};

struct NavBuildInput {
    std::vector<Vector3> vertices;  // walkable geometry, world space
    std::vector<int> triangles;     // three indices per triangle
    std::vector<NavObstacleVolume> obstacles;
};

// Owns a built Detour mesh; dtNavMesh is freed with dtFreeNavMesh.
struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const noexcept;
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

struct NavBuildResult {
    NavMeshPtr mesh;  // null when nothing walkable was left or the build failed
    int polygons = 0;
    int obstaclesMarked = 0;
    Vector3 boundsMin{0}, boundsMax{0};
    double milliseconds = 0;
    std::string error;  // why `mesh` is null ("" when it is not)
};

// Runs the whole pipeline. Never throws; failures come back in `error`.
[[nodiscard]] NavBuildResult BuildNavMesh(const NavBuildSettings& settings, const NavBuildInput& input);

// The convex hull of points on the plane (counter-clockwise, no repeats).
[[nodiscard]] std::vector<Vector2> ConvexHull(std::vector<Vector2> points);

}  // namespace Engine
