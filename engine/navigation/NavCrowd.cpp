#include "engine/navigation/NavCrowd.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cassert>

namespace Engine {

namespace {
constexpr int kMaxPathPolys = 256;     // the crowd's own corridor limit
constexpr int kQueryNodes = 2048;      // A* node pool of the surface's query
constexpr int kNearPolys = 64;         // polygons looked at around an off-surface destination
constexpr float kTieTolerance = 0.5f;  // world units: ends this much farther from the target still count as nearest
}  // namespace

NavCrowd::NavCrowd(NavMeshPtr mesh, int capacity, float maxAgentRadius) : _mesh(std::move(mesh)) {
    _capacity = std::max(1, capacity);
    _query = dtAllocNavMeshQuery();
    if (!_query || dtStatusFailed(_query->init(_mesh.get(), kQueryNodes))) return;
    _crowd = dtAllocCrowd();
    if (!_crowd || !_crowd->init(_capacity, std::max(0.1f, maxAgentRadius), _mesh.get())) {
        dtFreeCrowd(_crowd);
        _crowd = nullptr;
        return;
    }
    // Velocity-obstacle set-ups, as in Recast's demo: medium and high quality.
    dtObstacleAvoidanceParams p = *_crowd->getObstacleAvoidanceParams(0);
    p.velBias = 0.5f;
    p.adaptiveDivs = 5;
    p.adaptiveRings = 2;
    p.adaptiveDepth = 2;
    _crowd->setObstacleAvoidanceParams(static_cast<int>(NavAvoidanceConfig::Medium), &p);
    p.adaptiveDivs = 7;
    p.adaptiveRings = 3;
    p.adaptiveDepth = 3;
    _crowd->setObstacleAvoidanceParams(static_cast<int>(NavAvoidanceConfig::High), &p);
    _filter.setIncludeFlags(kNavWalkable);
    _filter.setExcludeFlags(0);
    *_crowd->getEditableFilter(0) = _filter;
    _agents.assign(static_cast<size_t>(_capacity), nullptr);
    _pathBuffer.resize(kMaxPathPolys);
}

NavCrowd::~NavCrowd() {
    dtFreeCrowd(_crowd);
    dtFreeNavMeshQuery(_query);
}

dtPolyRef NavCrowd::Nearest(const Vector3& p, float maxHorizontal, float maxVertical, Vector3& out) const {
    if (!_query) return 0;
    // Small boxes first: they are cheap and find the polygon under the point.
    float h = std::min(0.5f, maxHorizontal);
    for (;;) {
        const float ext[3] = {h, std::max(maxVertical, 0.1f), h};
        dtPolyRef ref = 0;
        float nearest[3];
        if (dtStatusSucceed(_query->findNearestPoly(Dt(p), ext, &_filter, &ref, nearest)) && ref) {
            out = FromDt(nearest);
            return ref;
        }
        if (h >= maxHorizontal) return 0;
        h = std::min(maxHorizontal, h * 4);
    }
}

dtPolyRef NavCrowd::NearestTowards(const Vector3& target, const Vector3& from, float maxHorizontal, float maxVertical,
                                   Vector3& out) const {
    const dtPolyRef first = Nearest(target, maxHorizontal, maxVertical, out);
    if (!first) return 0;
    const float d0 = glm::distance(out, target);
    if (d0 < 0.01f) return first;  // on the surface
    // Off the surface: the points about as near the target (the front and the back
    // of a castle) are equally good; take the one nearest the agent.
    dtPolyRef polys[kNearPolys];
    int n = 0;
    const float reach = d0 + kTieTolerance;
    const float ext[3] = {reach, std::max(maxVertical, 0.1f), reach};
    if (dtStatusFailed(_query->queryPolygons(Dt(target), ext, &_filter, polys, &n, kNearPolys))) return first;
    dtPolyRef best = first;
    float bestFromSq = glm::dot(out - from, out - from);
    for (int i = 0; i < n; ++i) {
        float c[3];
        if (dtStatusFailed(_query->closestPointOnPoly(polys[i], Dt(target), c, nullptr))) continue;
        if (std::sqrt(dtVdistSqr(c, Dt(target))) > d0 + kTieTolerance) continue;
        const float fromSq = dtVdistSqr(c, Dt(from));
        if (fromSq < bestFromSq) {
            best = polys[i];
            bestFromSq = fromSq;
            out = FromDt(c);
        }
    }
    return best;
}

bool NavCrowd::InstallPath(int index, dtPolyRef targetRef, const Vector3& targetPos) {
    dtCrowdAgent* ag = _crowd->getEditableAgent(index);
    if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING || !targetRef) return false;
    const dtPolyRef start = ag->corridor.getFirstPoly();
    int count = 0;
    const dtStatus st = _query->findPath(start, targetRef, ag->npos, Dt(targetPos), &_filter, _pathBuffer.data(),
                                         &count, kMaxPathPolys);
    if (dtStatusFailed(st) || count == 0) return false;
    float end[3] = {targetPos.x, targetPos.y, targetPos.z};
    dtPolyRef last = _pathBuffer[static_cast<size_t>(count - 1)];
    if (last != targetRef) {
        // Unreachable. A*'s partial path ends where its estimate was best, which
        // is not always the nearest point: take the reachable polygon nearest
        // the target and plan to it instead.
        Vector3 reachable;
        const dtPolyRef best = NearestReachable(start, FromDt(ag->npos), targetPos, reachable);
        if (!best) return false;
        if (best != last) {
            if (dtStatusFailed(_query->findPath(start, best, ag->npos, Dt(reachable), &_filter, _pathBuffer.data(),
                                                &count, kMaxPathPolys)) ||
                count == 0)
                return false;
            last = _pathBuffer[static_cast<size_t>(count - 1)];
        }
        if (dtStatusFailed(_query->closestPointOnPoly(last, Dt(targetPos), end, nullptr))) return false;
    }
    // What dtCrowd::requestMoveTarget and a finished path request leave behind;
    // the target is the reachable end, so the crowd never replans towards the
    // unreachable point.
    ag->targetRef = last;
    dtVcopy(ag->targetPos, end);
    ag->targetPathqRef = DT_PATHQ_INVALID;
    ag->targetReplan = false;
    ag->corridor.setCorridor(end, _pathBuffer.data(), count);
    ag->boundary.reset();
    ag->partial = false;
    ag->targetState = DT_CROWDAGENT_TARGET_VALID;
    ag->targetReplanTime = 0;
    return true;
}

dtPolyRef NavCrowd::NearestReachable(dtPolyRef start, const Vector3& from, const Vector3& target, Vector3& out) {
    if (_reachBuffer.empty()) _reachBuffer.resize(kQueryNodes);
    int n = 0;
    const float far = 1e6f;  // the whole connected part of the surface
    if (dtStatusFailed(_query->findPolysAroundCircle(start, Dt(from), far, &_filter, _reachBuffer.data(), nullptr,
                                                     nullptr, &n, static_cast<int>(_reachBuffer.size()))))
        return 0;
    // The nearest distance first, then, among the points about as near, the one
    // nearest the agent (as NearestTowards does).
    _reachPoints.resize(static_cast<size_t>(n));
    _reachDistances.resize(static_cast<size_t>(n));
    float nearest = -1;
    for (int i = 0; i < n; ++i) {
        float* p = &_reachPoints[static_cast<size_t>(i)].x;
        if (dtStatusFailed(_query->closestPointOnPoly(_reachBuffer[static_cast<size_t>(i)], Dt(target), p, nullptr))) {
            _reachDistances[static_cast<size_t>(i)] = -1;
            continue;
        }
        const float d = std::sqrt(dtVdistSqr(p, Dt(target)));
        _reachDistances[static_cast<size_t>(i)] = d;
        if (nearest < 0 || d < nearest) nearest = d;
    }
    dtPolyRef best = 0;
    float bestFromSq = 0;
    for (int i = 0; i < n; ++i) {
        const float d = _reachDistances[static_cast<size_t>(i)];
        if (d < 0 || d > nearest + kTieTolerance) continue;
        const Vector3& p = _reachPoints[static_cast<size_t>(i)];
        const float fromSq = glm::dot(p - from, p - from);
        if (!best || fromSq < bestFromSq) {
            best = _reachBuffer[static_cast<size_t>(i)];
            bestFromSq = fromSq;
            out = p;
        }
    }
    return best;
}

int NavCrowd::Add(NavAgent* agent, const Vector3& position, const dtCrowdAgentParams& params) {
    if (!_crowd) return -1;
    const int index = _crowd->addAgent(Dt(position), &params);
    if (index < 0) return -1;
    assert(_agents[static_cast<size_t>(index)] == nullptr);
    _agents[static_cast<size_t>(index)] = agent;
    ++_agentCount;
    return index;
}

void NavCrowd::Remove(int index) {
    if (index < 0 || index >= _capacity || !_agents[static_cast<size_t>(index)]) return;
    _crowd->removeAgent(index);
    _agents[static_cast<size_t>(index)] = nullptr;
    --_agentCount;
}

void NavCrowd::Step(float dt) {
    if (_crowd && _agentCount > 0 && dt > 0) _crowd->update(dt, nullptr);
}

}  // namespace Engine
