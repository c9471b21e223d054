/*
 * Turns its object into ground that agents can walk on, and keeps the crowd that walks there. A
 * build runs in one direction: GatherInput collects the ground face and the carving volumes,
 * Engine::BuildNavMesh makes a mesh of them, a new NavCrowd takes the mesh over, and Rehome swaps
 * that crowd in. Runtime state sits in `_live`, where a null `crowd` means there is no surface and
 * the queries return false. Agents point straight into the crowd, so they are unplaced before a
 * crowd is freed, whether by a rebuild, by growth or by RemoveData.
 */
#include "engine/navigation/NavSurface.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Fields.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavObstacle.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"

namespace Engine {

BK_REGISTER_TYPE(NavSurface, "NavSurface") {
    t.Field("agentRadius", &NavSurface::agentRadius, Range{0.01, 100}, "world units")
        .Field("agentHeight", &NavSurface::agentHeight, Range{0.01, 100}, "world units")
        .Field("agentMaxClimb", &NavSurface::agentMaxClimb, Range{0, 100}, "world units")
        .Field("agentMaxSlope", &NavSurface::agentMaxSlope, Range{0, 89}, "degrees")
        .Field("cellSize", &NavSurface::cellSize, Range{0.01, 10}, "world units")
        .Field("cellHeight", &NavSurface::cellHeight, Range{0.01, 10}, "world units")
        .Field("center", &NavSurface::center)
        .Field("size", &NavSurface::size, Range{0, 1e4}, "world units")
        .Field("ignoreLayers", &NavSurface::ignoreLayers)
        .Field("buildOnStart", &NavSurface::buildOnStart)
        .Field("maxAgents", &NavSurface::maxAgents, Range{1, NavSurface::kMaxCrowdAgents}, "agents");
}

BK_REGISTER_TYPE(NavObstacle, "NavObstacle") {
    t.Field("carve", &NavObstacle::carve).Field("center", &NavObstacle::center).Field("size", &NavObstacle::size, Range{0, 1e4}, "world units");
}

namespace {

constexpr int kCircleSides = 12;  // polygon standing in for round footprints

// A circle's footprint as a polygon around it (circumscribed, so it covers the circle).
void AddCircle(std::vector<Vector2>& pts, const Vector3& c, float r) {
    // The sides, not the corners, must touch the circle: radius 1 puts the corners at 1 /
    // cos(15°), about 1.035, and the middle of each side at exactly 1.
    const float R = r / std::cos(3.14159265f / kCircleSides);
    for (int i = 0; i < kCircleSides; ++i) {
        // The half step puts corners at 15°, 45°, 75° and so on, so flat sides face the x and z
        // axes and the footprint reaches exactly `r` along them.
        const float a = 2.0f * 3.14159265f * (static_cast<float>(i) + 0.5f) / kCircleSides;
        pts.emplace_back(c.x + R * std::cos(a), c.z + R * std::sin(a));
    }
}

// Flattens a shape into an upright prism: the hull of its x, z outline between its lowest and
// highest point. A tilted shape therefore blocks its whole shadow over its whole height, which can
// be more than the shape itself fills.
NavObstacleVolume VolumeOf(const WorldShape& s) {
    NavObstacleVolume v;
    std::vector<Vector2> pts;
    switch (s.type) {
        case ShapeType::Box: {
            Vector3 corners[8];
            s.BoxCorners(corners);
            v.minY = v.maxY = corners[0].y;
            for (const Vector3& c : corners) {
                pts.emplace_back(c.x, c.z);
                v.minY = std::min(v.minY, c.y);
                v.maxY = std::max(v.maxY, c.y);
            }
            break;
        }
        case ShapeType::Sphere:
            AddCircle(pts, s.center, s.radius);
            v.minY = s.center.y - s.radius;
            v.maxY = s.center.y + s.radius;
            break;
        case ShapeType::Capsule:
            // The hull of the two end circles is the capsule's outline from above; for an upright
            // capsule the circles coincide and it is a single 12-sided polygon.
            AddCircle(pts, s.p0, s.radius);
            AddCircle(pts, s.p1, s.radius);
            v.minY = std::min(s.p0.y, s.p1.y) - s.radius;
            v.maxY = std::max(s.p0.y, s.p1.y) + s.radius;
            break;
    }
    v.footprint = ConvexHull(std::move(pts));
    return v;
}

WorldShape BoxOnObject(const Transform& t, const Vector3& localCenter, const Vector3& localSize) {
    return MakeBox(t.TransformPoint(localCenter), t.rotation(), localSize, t.lossyScale());
}

// The upward face of a box as two triangles facing up.
void AddTopFace(const WorldShape& box, NavBuildInput& in) {
    // The object may be rotated, so the top is the face whose axis is most vertical: a box rolled
    // 90° about z has its local x axis upright and gives `up` = 0. `sign` then picks the upper of
    // that axis's two faces.
    int up = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(box.axes[i].y) > std::abs(box.axes[up].y)) up = i;
    const float sign = box.axes[up].y >= 0 ? 1.0f : -1.0f;
    const int a = (up + 1) % 3, b = (up + 2) % 3;
    const Vector3 c = box.center + box.axes[up] * (box.halfExtents[up] * sign);
    const Vector3 ea = box.axes[a] * box.halfExtents[a];
    const Vector3 eb = box.axes[b] * box.halfExtents[b];
    const int base = static_cast<int>(in.vertices.size());
    in.vertices.insert(in.vertices.end(), {c - ea - eb, c + ea - eb, c + ea + eb, c - ea + eb});
    // Recast takes a triangle as walkable when (v1 - v0) x (v2 - v0) points up.
    const Vector3 n = glm::cross(in.vertices[base + 1] - in.vertices[base], in.vertices[base + 2] - in.vertices[base]);
    // The corner order follows the box's axes, so it depends on the rotation. An upright box gives
    // a normal pointing up and keeps the order; one turned upside down gives a normal pointing
    // down, and both triangles are wound the other way.
    if (n.y >= 0)
        in.triangles.insert(in.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
        in.triangles.insert(in.triangles.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
}

// Starts at the object itself and climbs to the root, so colliders on child objects of a unit
// count as the unit's. Without this a unit standing on the ground during a build would carve a
// hole under itself.
bool HasAgentUp(const SceneObject* o) {
    for (; o; o = o->parentObject())
        if (o->Get<NavAgent>()) return true;
    return false;
}

}  // namespace

NavSurface::NavSurface() = default;
NavSurface::~NavSurface() {
    // Normally OnDisabled has done this; a surface destroyed without it must not
    // leave agents pointing into a freed crowd.
    RemoveData();
    if (NavigationSystem* sys = NavigationSystem::Find()) sys->Unregister(this);
}

// Copies just the fields authored on the surface; region size, edge limits, partition and the
// ledge filter keep the NavBuildSettings defaults.
NavBuildSettings NavSurface::Settings() const {
    NavBuildSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    s.cellSize = cellSize;
    s.cellHeight = cellHeight;
    return s;
}

bool NavSurface::GatherInput(NavBuildInput& in, std::string& error) const {
    in = NavBuildInput{};
    // ---- the walkable ground ----------------------------------------------------
    const bool authored = size.x > 0 && size.z > 0;
    // An authored size wins over a BoxCollider on the same object. Its y may be zero, which gives
    // a flat patch at the height of `center`.
    const BoxCollider* groundBox = authored ? nullptr : Get<BoxCollider>();
    if (!authored && !groundBox) {
        error = "no walkable ground: set \"size\" (and \"center\") or add a BoxCollider to the object";
        return false;
    }
    AddTopFace(authored ? BoxOnObject(transform(), center, size) : groundBox->worldShape(), in);

    // ---- what carves ------------------------------------------------------------------
    int ignoredMask = 0;
    for (const std::string& name : ignoreLayers) ignoredMask |= Layers::MaskOf(Layers::NameToLayer(name));

    std::vector<Collider*> colliders;
    // Layers are not narrowed here, because a NavObstacle can make colliders on ignored layers
    // carve; the choice is made per collider below.
    PhysicsWorld::Current().GetColliders(colliders, PhysicsLayers::kAll, true);
    // What rules an object's colliders, looked up once per object: many
    // colliders on one object must not each scan its components again.
    struct Rules {
        const NavObstacle* rule = nullptr;
        bool agentUp = false;
    };
    std::unordered_map<const SceneObject*, Rules> rulesOf;
    rulesOf.reserve(colliders.size());
    for (Collider* c : colliders) {
        SceneObject* o = c->gameObject();
        // The surface's own object is left out, or the ground box would be gathered as an obstacle
        // on its own floor. Colliders on its child objects are still considered.
        if (!c->enabled() || !o || !o->activeInTree() || o == gameObject()) continue;
        auto [it, fresh] = rulesOf.try_emplace(o);
        if (fresh) it->second = {o->GetInParent<NavObstacle>(), HasAgentUp(o)};
        // An enabled marker overrides the trigger, layer and agent tests of the other branch. If
        // the marker found is disabled, the default rule applies at once; no other marker is
        // looked for here.
        if (const NavObstacle* rule = it->second.rule; rule && rule->enabled()) {
            // An explicit rule: off, or its own box instead, or every collider.
            if (!rule->carve || rule->HasBox()) continue;
        } else {
            if (c->isTrigger || (Layers::MaskOf(c->layer()) & ignoredMask) || it->second.agentUp) continue;
        }
        in.obstacles.push_back(VolumeOf(c->worldShape()));
    }
    // NavObstacle boxes of active objects.
    std::vector<NavObstacle*> markers;
    // Boxes are added once per marker, apart from the collider loop: a marker over three colliders
    // gives one volume, and a marker with no collider at all still carves.
    World::Current().FindAll<NavObstacle>(markers);
    for (const NavObstacle* m : markers)
        if (m->enabled() && m->carve && m->HasBox())
            in.obstacles.push_back(VolumeOf(BoxOnObject(m->transform(), m->center, m->size)));
    return true;
}

bool NavSurface::BuildNavMesh() {
    const WorkScope work("navmesh build");
    NavBuildInput input;
    std::string error;
    NavBuildResult r;
    if (GatherInput(input, error)) {
        // The qualifier is needed: inside this method the plain name would find the member
        // function, which takes no arguments.
        r = Engine::BuildNavMesh(Settings(), input);
        error = r.error;
    }
    // When gathering fails, `r` is still as constructed, so the time is 0 and the null mesh leads
    // into the same error exit as a failed build. The current crowd has not been touched by then.
    _live.lastBuildMs = r.milliseconds;
    if (!r.mesh) {
        Log::Error("NavSurface on \"" + gameObject()->Path() + "\": " + error +
                   (_live.crowd ? "; the previous surface stays in use" : "; agents stay where they are"));
        return false;
    }
    const int polygons = r.polygons;
    const int carved = r.obstaclesMarked;
    if (maxAgents > kMaxCrowdAgents && !_live.reportedMaxAgents) {
        _live.reportedMaxAgents = true;
        Log::Error("NavSurface on \"" + gameObject()->Path() + "\": field \"maxAgents\": " + std::to_string(maxAgents) +
                   " is more than one crowd holds; it holds " + std::to_string(kMaxCrowdAgents));
    }
    // Never smaller than the crowd being replaced, so its agents all have a slot to move to. With
    // `maxAgents` 100 and an old crowd of 200 slots holding 150 agents, the largest figure is 300,
    // which is then capped at the limit.
    const int capacity = std::min(kMaxCrowdAgents, std::max({1, maxAgents, _live.crowd ? _live.crowd->agentCount() * 2 : 0,
                                                             _live.crowd ? _live.crowd->capacity() : 0}));
    // The crowd is set up for bodies up to twice the surface's radius, with a floor: 0.8 gives
    // 1.6, while 0.5 and 0.2 both give 1.0.
    auto next = std::make_unique<NavCrowd>(std::move(r.mesh), capacity, std::max(agentRadius, 0.5f) * 2.0f);
    if (!next->ok()) {
        Log::Error("NavSurface on \"" + gameObject()->Path() + "\": could not set up the crowd");
        return false;
    }
    Rehome(std::move(next));
    ++_live.buildCount;
    _live.polygons = polygons;
    _live.carved = carved;
    _live.boundsMin = r.boundsMin;
    _live.boundsMax = r.boundsMax;
    // Comes last because ContainsXZ reads both the crowd and the bounds, which describe the new
    // surface only from here on.
    if (NavigationSystem* sys = NavigationSystem::Find()) sys->PlaceWaitingAgents();
    return true;
}

// The agents are listed before the first one leaves, since Unplace empties the slots they are
// found by. Leaving must come before the swap, which destroys the old crowd, and placing after it.
void NavSurface::Rehome(std::unique_ptr<NavCrowd> next) {
    std::vector<NavAgent*> moving;
    if (NavCrowd* old = _live.crowd.get()) {
        for (int i = 0; i < old->capacity(); ++i)
            if (NavAgent* a = old->AgentAt(i)) moving.push_back(a);
        for (NavAgent* a : moving) a->Unplace();
    }
    _live.crowd = std::move(next);  // the old crowd and mesh go here, after everyone left
    for (NavAgent* a : moving) a->Place(*_live.crowd, *this);
}

// May replace the crowd, so crowd pointers and agent indices taken before the call are stale
// afterwards. Returns null both when nothing is built and when the crowd is full at its limit.
NavCrowd* NavSurface::CrowdWithRoom() {
    NavCrowd* c = _live.crowd.get();
    if (!c || c->agentCount() < c->capacity()) return c;
    if (c->capacity() >= kMaxCrowdAgents) {
        if (!_live.reportedFull) {
            _live.reportedFull = true;
            Log::Error("NavSurface on \"" + gameObject()->Path() + "\": the crowd is full (" + std::to_string(kMaxCrowdAgents) +
                       " agents); further agents wait off the surface until one leaves");
        }
        return nullptr;
    }
    // Growth reuses the built mesh, so the polygon count, bounds and build count stay valid. The
    // mesh keeps its address when handed over, so the old crowd's Detour objects can still release
    // their agents during Rehome.
    auto bigger = std::make_unique<NavCrowd>(c->TakeMesh(), std::min(c->capacity() * 2, kMaxCrowdAgents),
                                             std::max(agentRadius, 0.5f) * 2.0f);
    // TakeMesh left `c` without a mesh: everyone must move now.
    const WorkScope work("crowd growth");
    Rehome(std::move(bigger));
    return _live.crowd.get();
}

void NavSurface::RemoveData() {
    if (NavCrowd* c = _live.crowd.get()) {
        for (int i = 0; i < c->capacity(); ++i)
            if (NavAgent* a = c->AgentAt(i)) a->Unplace();
    }
    _live.crowd.reset();
    // `buildCount` is kept on purpose: OnEnabled uses it to tell a surface that lost its mesh from
    // one that was never built.
    _live.polygons = 0;
}

bool NavSurface::HasNavMesh() const noexcept { return _live.crowd != nullptr; }

// Tests the bounding rectangle alone, edges included. Height is ignored, and a point inside a
// carved hole still counts as contained.
bool NavSurface::ContainsXZ(const Vector3& p) const noexcept {
    return _live.crowd && p.x >= _live.boundsMin.x && p.x <= _live.boundsMax.x && p.z >= _live.boundsMin.z &&
           p.z <= _live.boundsMax.z;
}

bool NavSurface::SamplePosition(const Vector3& p, float maxDistance, Vector3& hit) const {
    if (!_live.crowd) return false;
    Vector3 out;
    if (!_live.crowd->Nearest(p, std::max(0.0f, maxDistance), agentHeight, out)) return false;
    const Vector3 d = out - p;
    // Nearest searches a square box, so its answer can lie beyond the distance asked for: with 2
    // allowed, a point 1.9 off in both x and z is about 2.69 away and is refused. Height does not
    // count here; the search limits it to `agentHeight`.
    if (d.x * d.x + d.z * d.z > maxDistance * maxDistance + 1e-6f) return false;
    hit = out;
    return true;
}

bool NavSurface::IsWalkable(const Vector3& p, float verticalTolerance) const {
    if (!_live.crowd) return false;
    const dtNavMeshQuery& q = _live.crowd->query();
    const float ext[3] = {0.01f, std::max(verticalTolerance, 0.01f), 0.01f};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(q.findNearestPoly(Dt(p), ext, &_live.crowd->filter(), &ref, nearest)) || !ref) return false;
    bool over = false;
    float closest[3];
    // A polygon found by the thin box may merely lie beside the point, so Detour is asked whether
    // the point is really over it in x and z.
    if (dtStatusFailed(q.closestPointOnPoly(ref, Dt(p), closest, &over))) return false;
    return over;
}

bool NavSurface::CalculatePath(const Vector3& from, const Vector3& to, std::vector<Vector3>& corners) const {
    corners.clear();
    NavCrowd* c = _live.crowd.get();
    if (!c) return false;
    Vector3 a, b;
    // The start must be close to the surface: radius 0.5 gives a reach of 2, radius 0.8 gives 3.2.
    // The destination is searched for across the longer side of the bounds, so a target deep
    // inside an obstacle still finds ground.
    const float reach = std::max(agentRadius * 4, 2.0f);
    const dtPolyRef ra = c->Nearest(from, reach, agentHeight, a);
    const dtPolyRef rb = c->NearestTowards(
        to, a, std::max(_live.boundsMax.x - _live.boundsMin.x, _live.boundsMax.z - _live.boundsMin.z),
        agentHeight * 4, b);
    if (!ra || !rb) return false;
    dtNavMeshQuery& q = c->query();
    dtPolyRef path[256];
    int n = 0;
    if (dtStatusFailed(q.findPath(ra, rb, Dt(a), Dt(b), &c->filter(), path, &n, 256)) || n == 0) return false;
    float end[3] = {b.x, b.y, b.z};
    // If the target cannot be reached, findPath returns a partial path, and the end is pulled onto
    // its last polygon. The method then still returns true, with corners that stop short of `to`.
    // InstallPath picks its end through NearestReachable instead, so an agent may halt elsewhere.
    if (path[n - 1] != rb) q.closestPointOnPoly(path[n - 1], Dt(b), end, nullptr);
    float pts[256 * 3];
    int np = 0;
    if (dtStatusFailed(q.findStraightPath(Dt(a), end, path, n, pts, nullptr, nullptr, &np, 256))) return false;
    for (int i = 0; i < np; ++i) corners.push_back(FromDt(&pts[i * 3]));
    return !corners.empty();
}

void NavSurface::OnEnabled() {
    NavigationSystem::Get().Register(this);
    // Restores a surface that was built earlier and dropped by a disable. On the first enable
    // `started` is still false, and the build is left to OnStart.
    if (_live.started && _live.buildCount > 0 && !_live.crowd) BuildNavMesh();
}

void NavSurface::OnStart() {
    _live.started = true;
    // The crowd check avoids a second build when BuildNavMesh was already called before the start.
    if (buildOnStart && !_live.crowd) BuildNavMesh();
}

void NavSurface::OnDisabled() {
    // The mesh goes too, so enabling again builds from the scene as it stands then.
    RemoveData();
    if (NavigationSystem* sys = NavigationSystem::Find()) sys->Unregister(this);
}

}  // namespace Engine
