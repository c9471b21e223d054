/*
 * Turns walkable triangles and obstacle volumes into a single-tile Detour mesh, and offers a 2D
 * convex hull helper. The build is a strict pipeline: inputs are checked, triangles become voxel
 * spans, unfit spans are filtered out, obstacles are carved, the rest is eroded by the agent's
 * radius, then traced into regions, contours and polygons. Each stage reads what the one before
 * left, so their order matters. A stage that fails ends the build with a message and no mesh.
 * Recast's intermediates are freed on every exit, and only the Detour mesh outlives the call.
 */
#include "engine/navigation/NavMeshBuilder.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/core/Log.h"

namespace Engine {

// Memory from dtAllocNavMesh must go back through Detour's own free function, not `delete`.
void NavMeshDeleter::operator()(dtNavMesh* mesh) const noexcept { dtFreeNavMesh(mesh); }

namespace {

// Recast reports its own errors through the context; pass them to our log.
class RecastContext : public rcContext {
public:
    RecastContext() : rcContext(false) {}
    std::string lastError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) lastError.assign(msg, static_cast<size_t>(std::max(0, len)));
    }
};

// Frees one Recast object at scope end, so the many early returns of BuildNavMesh need no
// clean-up. It may hold null after a failed allocation, hence the `!x.p` tests. Copying is deleted
// because two holders would free the same object twice.
template <class T, void (*Free)(T*)>
struct RcHolder {
    T* p;
    explicit RcHolder(T* ptr) : p(ptr) {}
    ~RcHolder() { Free(p); }
    RcHolder(const RcHolder&) = delete;
    RcHolder& operator=(const RcHolder&) = delete;
};

double MsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Monotone chain: sorts by x then y, sweeps right for the lower hull and back for the upper,
// giving counter-clockwise corners in (x, y). Points on an edge are dropped: (0,0), (1,0), (2,0),
// (2,2), (0,2) gives (0,0), (2,0), (2,2), (0,2). Points all on one line leave just the two ends,
// so callers must expect fewer than three.
std::vector<Vector2> ConvexHull(std::vector<Vector2> p) {
    std::sort(p.begin(), p.end(),
              [](const Vector2& a, const Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3) return p;
    auto cross = [](const Vector2& o, const Vector2& a, const Vector2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vector2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {  // lower hull
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // `t` keeps the pops from reaching into the finished lower hull, whose last point starts this
    // chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {  // upper hull
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The upper sweep ends on the starting point again; drop that repeat.
    h.resize(k - 1);
    return h;
}

NavBuildResult BuildNavMesh(const NavBuildSettings& s, const NavBuildInput& in) {
    const auto t0 = std::chrono::steady_clock::now();
    NavBuildResult out;
    // Moves `out` away, so a call must be returned at once. `out.mesh` is set only at the very
    // end, which leaves it null in a failed result.
    auto fail = [&](std::string why) {
        out.error = std::move(why);
        out.milliseconds = MsSince(t0);
        return std::move(out);
    };
    if (in.vertices.empty() || in.triangles.size() < 3) return fail("no walkable geometry");
    // Written as `!(x > 0)` so that a NaN size is refused as well.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0)
        return fail("cell size, cell height and agent height must be > 0 and the agent radius >= 0");

    // ---- configuration ------------------------------------------------------
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = std::clamp(s.agentMaxSlope, 0.0f, 89.0f);
    // Sizes become whole cells, rounded against the agent: height up, climb down, radius up. With
    // 0.2 cells, a height of 1.9 becomes 10 cells and a climb of 0.5 becomes 2.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / cfg.ch)));
    cfg.walkableClimb = std::max(0, static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch)));
    // The small subtraction keeps float noise from costing a whole cell: a ratio of 2.00005 gives
    // 2, while 2.01 still gives 3.
    cfg.walkableRadius = std::max(0, static_cast<int>(std::ceil(s.agentRadius / cfg.cs - 1e-4f)));
    cfg.maxEdgeLen = std::max(0, static_cast<int>(s.edgeMaxLength / cfg.cs));
    cfg.maxSimplificationError = s.edgeMaxError;
    // An area is divided by the area of a cell: 2 at cell size 0.5 is 8 cells. The merge size
    // below is in cells already and does not scale with cellSize.
    cfg.minRegionArea = std::max(0, static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs)));
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = 0;
    cfg.detailSampleMaxError = 0;

    const float* verts = &in.vertices[0].x;
    const int nverts = static_cast<int>(in.vertices.size());
    const int ntris = static_cast<int>(in.triangles.size() / 3);
    // Recast indexes the vertices unchecked, so a bad index has to be caught before the first call
    // that reads them.
    for (int idx : in.triangles)
        if (idx < 0 || idx >= nverts) return fail("triangle index out of range");
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // Room above and below the ground. The voxeliser gives a flat triangle a span
    // one cell thick, from the cell boundary below it to the one above, and the
    // floor is that span's top: so the lowest floor is put a hair below a cell
    // boundary, and agents stand at its height rather than a cell above it.
    const float pad = cfg.ch * static_cast<float>(cfg.walkableHeight);
    // With 0.2 cells and 10 cells of height, the bottom drops 1.998. The lowest floor then lies at
    // 9.99 cells and its span tops out at 10, only 0.002 too high; a full 2.0 would risk a top at
    // 11.
    cfg.bmin[1] -= pad - cfg.ch * 0.01f;
    cfg.bmax[1] += pad;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    if (cfg.width <= 0 || cfg.height <= 0) return fail("walkable geometry has no extent on the ground plane");
    // Widened before multiplying, since the product of two large ints could overflow and slip past
    // the limit.
    if (static_cast<long long>(cfg.width) * cfg.height > 16'000'000LL)
        return fail("the surface is too large for its cell size (" + std::to_string(cfg.width) + " x " +
                    std::to_string(cfg.height) + " cells); raise cellSize");

    RecastContext ctx;

    // ---- voxelise the walkable geometry -------------------------------------------
    RcHolder<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid.p || !rcCreateHeightfield(&ctx, *solid.p, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("could not create the heightfield: " + ctx.lastError);
    std::vector<unsigned char> triAreas(static_cast<size_t>(ntris), 0);
    // Areas start at 0, unwalkable, and only triangles below the slope limit are marked. Steeper
    // ones are still voxelised, as solid that blocks.
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, in.triangles.data(), ntris, triAreas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, in.triangles.data(), triAreas.data(), ntris, *solid.p,
                              cfg.walkableClimb))
        return fail("could not voxelise the walkable geometry: " + ctx.lastError);

    // ---- keep what an agent fits on ----------------------------------------------------
    if (s.filterLedges) {
        // Must precede the ledge filter, which skips unwalkable spans: a low step made walkable
        // afterwards would never be tested for a drop beside it.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid.p);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid.p);
    }
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid.p);

    RcHolder<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf.p || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid.p, *chf.p))
        return fail("could not compact the heightfield: " + ctx.lastError);

    // ---- carve the obstacles (before erosion, so holes get the agent's clearance) ----
    std::vector<float> polyVerts;
    for (const NavObstacleVolume& v : in.obstacles) {
        if (v.footprint.size() < 3 || !(v.maxY >= v.minY)) continue;
        polyVerts.clear();
        // A footprint's y is the world's z.
        for (const Vector2& p : v.footprint) polyVerts.insert(polyVerts.end(), {p.x, v.minY, p.y});
        // The band is widened because it is compared with floor heights. For a volume from 3 to 4,
        // height 2 and climb 0.5, floors between 1 and 4.5 are carved; a floor at 0 stays, as the
        // agent passes underneath.
        const float hmin = v.minY - s.agentHeight;
        const float hmax = v.maxY + s.agentMaxClimb;
        rcMarkConvexPolyArea(&ctx, polyVerts.data(), static_cast<int>(v.footprint.size()), hmin, hmax, RC_NULL_AREA,
                             *chf.p);
        ++out.obstaclesMarked;
    }

    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf.p)) return fail("could not erode: " + ctx.lastError);

    // ---- regions, contours, polygons --------------------------------------------------
    bool regions = false;
    switch (s.partition) {
        case NavPartition::Watershed:
            // Watershed needs the distance field first; the other two partitions work without it.
            regions = rcBuildDistanceField(&ctx, *chf.p) &&
                      rcBuildRegions(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
        case NavPartition::Layers:
            regions = rcBuildLayerRegions(&ctx, *chf.p, 0, cfg.minRegionArea);
            break;
        case NavPartition::Monotone:
            regions = rcBuildRegionsMonotone(&ctx, *chf.p, 0, cfg.minRegionArea, cfg.mergeRegionArea);
            break;
    }
    if (!regions) return fail("could not build regions: " + ctx.lastError);

    RcHolder<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset.p || !rcBuildContours(&ctx, *chf.p, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset.p))
        return fail("could not build contours: " + ctx.lastError);
    RcHolder<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh.p || !rcBuildPolyMesh(&ctx, *cset.p, cfg.maxVertsPerPoly, *pmesh.p))
        return fail("could not build polygons: " + ctx.lastError);
    if (pmesh.p->npolys == 0) return fail("nothing walkable is left after carving");

    // Non-zero flags on every polygon, or the default query filter rejects them all.
    for (int i = 0; i < pmesh.p->npolys; ++i) {
        pmesh.p->flags[i] = kNavWalkable;
        // One area for all polygons, so they share one traversal cost in a query filter.
        pmesh.p->areas[i] = 0;
    }

    // ---- one Detour tile -----------------------------------------------------------
    dtNavMeshCreateParams params{};
    // These pointers borrow from `pmesh`, which must live until dtCreateNavMeshData has copied
    // them. No detail mesh is given, so Detour triangulates the polygons themselves for heights.
    params.verts = pmesh.p->verts;
    params.vertCount = pmesh.p->nverts;
    params.polys = pmesh.p->polys;
    params.polyAreas = pmesh.p->areas;
    params.polyFlags = pmesh.p->flags;
    params.polyCount = pmesh.p->npolys;
    params.nvp = pmesh.p->nvp;
    // World units here, unlike the cell counts of the same names in `cfg`.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh.p->bmin);
    rcVcopy(params.bmax, pmesh.p->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;

    unsigned char* data = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) return fail("could not create the Detour tile");
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh) {
        dtFree(data);
        return fail("out of memory");
    }
    // With DT_TILE_FREE_DATA the mesh owns `data` once init succeeds; until then it must be freed
    // here.
    if (dtStatusFailed(mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return fail("could not initialise the Detour mesh");
    }
    out.mesh = std::move(mesh);
    out.polygons = pmesh.p->npolys;
    // These bounds include the vertical padding, so they reach below and above the geometry.
    out.boundsMin = {cfg.bmin[0], cfg.bmin[1], cfg.bmin[2]};
    out.boundsMax = {cfg.bmax[0], cfg.bmax[1], cfg.bmax[2]};
    out.milliseconds = MsSince(t0);
    return out;
}

}  // namespace Engine
