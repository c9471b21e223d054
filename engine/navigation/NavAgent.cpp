#include "engine/navigation/NavAgent.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavigationSystem.h"

namespace Engine {

BK_REGISTER_TYPE(NavAgent, "NavAgent") {
    RegisterEnumNames<NavAgent::Avoidance>({{"None", NavAgent::Avoidance::None},
                                            {"Low", NavAgent::Avoidance::Low},
                                            {"Medium", NavAgent::Avoidance::Medium},
                                            {"High", NavAgent::Avoidance::High}});
    t.Field("speed", &NavAgent::speed, Range{0, 1000}, "world units per second")
        .Field("acceleration", &NavAgent::acceleration, Range{0.001, 1e4}, "world units per second²")
        .Field("angularSpeed", &NavAgent::angularSpeed, Range{0, 1e5}, "degrees per second")
        .Field("stoppingDistance", &NavAgent::stoppingDistance, Range{0, 1000}, "world units")
        .Field("radius", &NavAgent::radius, Range{0.01, 100}, "world units")
        .Field("height", &NavAgent::height, Range{0.01, 100}, "world units")
        .Field("baseOffset", &NavAgent::baseOffset, Range{-100, 100}, "world units")
        .Field("updatePosition", &NavAgent::updatePosition)
        .Field("updateRotation", &NavAgent::updateRotation)
        .Field("avoidance", &NavAgent::avoidance);
}

namespace {

constexpr float kPlaceReach = 8.0f;        // world units: how far an agent may be put to reach the surface
constexpr float kArriveEpsilon = 0.05f;    // world units: "at the end" with no stopping distance
constexpr float kStaySlack = 0.1f;         // world units: an arrived agent nudged less than this stays
// Neighbours are looked for within this many radii. The crowd's grid hands
// back at most 32 candidates and keeps the 6 nearest of them: a wide reach
// costs a quarter of a battle's frame and, in a crush, fills the 32 with far
// agents before the near ones. At 6 radii (12 before) the frame of 2,000
// fighters takes a fifth less; the stronger push below keeps bodies as
// clear as they were (tests/engine/navigation/CrowdTest.cpp).
constexpr float kCollisionQueryRadii = 6.0f;
constexpr float kSeparationWeight = 4.0f;  // how hard neighbouring agents push apart (2 with the 12-radii reach)
constexpr float kSeparationFade = 2.0f;    // world units before the end over which it fades out
constexpr float kHandMoveSq = 1e-6f;       // squared world units: a transform moved by someone else
constexpr float kTurnMinSpeedSq = 1e-4f;   // squared world units / s: slower than this, no turning

bool Pending(unsigned char s) {
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

float Dist(const float* a, const float* b) { return std::sqrt(dtVdistSqr(a, b)); }

}  // namespace

// ---- lifecycle ------------------------------------------------------------------

NavAgent::NavAgent() = default;

NavAgent::~NavAgent() {
    // Normally OnDisabled has done this (see NavSurface::~NavSurface).
    Unplace();
    if (NavigationSystem* sys = NavigationSystem::Find()) sys->Unregister(this);
}

void NavAgent::OnEnabled() { NavigationSystem::Get().Register(this); }

void NavAgent::OnDisabled() {
    Unplace();
    _live.velocity = Vector3(0);
    if (NavigationSystem* sys = NavigationSystem::Find()) sys->Unregister(this);
}

// ---- crowd membership -------------------------------------------------------------

bool NavAgent::Place(NavCrowd& crowd, NavSurface& surface) {
    if (_live.crowd) return true;
    // The transform sits baseOffset above the mesh point. With an offset of 1 and a transform at y
    // 3 the search starts at y 2, and the point found is written back 1 higher.
    const Vector3 up(0, baseOffset, 0);
    const Vector3 at = transform().position() - up;
    Vector3 onMesh;
    if (!crowd.Nearest(at, kPlaceReach, std::max(height, surface.agentHeight), onMesh)) {
        if (!_live.placeFailedLogged) {
            Log::Error("NavAgent on \"" + gameObject()->Path() + "\": no walkable surface within " +
                       std::to_string(static_cast<int>(kPlaceReach)) +
                       " units of where it stands; it waits until it is warped, enabled or the surface rebuilt nearer");
            _live.placeFailedLogged = true;
        }
        return false;
    }
    // Handed over blank, because ApplyParams writes to the crowd's own agent and can run only once
    // _live.crowd and _live.index are set.
    dtCrowdAgentParams params{};
    const int index = crowd.Add(this, onMesh, params);
    if (index < 0) return false;
    _live.crowd = &crowd;
    _live.surface = &surface;
    _live.index = index;
    _live.placeFailedLogged = false;
    ApplyParams();
    if (dtCrowdAgent* ag = crowd.crowd().getEditableAgent(index); ag && !_live.stopped)
        dtVcopy(ag->vel, Dt(_live.velocity));
    if (updatePosition) transform().SetPosition(onMesh + up);
    _live.written = transform().position();
    if (_live.hasDestination) RequestPath();
    return true;
}

// Does nothing for an agent that is not placed. The velocity is read before Remove gives the slot
// up, and Place restores it, so an agent that changes crowds keeps its pace unless the caller
// clears it.
void NavAgent::Unplace() {
    if (!_live.crowd) return;
    if (const dtCrowdAgent* ag = _live.crowd->crowd().getAgent(_live.index)) _live.velocity = FromDt(ag->vel);
    _live.crowd->Remove(_live.index);
    _live.crowd = nullptr;
    _live.surface = nullptr;
    _live.index = -1;
}

void NavAgent::ApplyParams() {
    dtCrowdAgent* ag = _live.crowd->crowd().getEditableAgent(_live.index);
    dtCrowdAgentParams& p = ag->params;
    const float maxSpeed = p.maxSpeed;  // decided by PreStep each frame
    p = dtCrowdAgentParams{};
    p.radius = std::max(radius, 0.01f);
    p.height = std::max(height, 0.01f);
    p.maxAcceleration = std::max(acceleration, 0.0f);
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = p.radius * kCollisionQueryRadii;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = kSeparationWeight;
    switch (avoidance) {
        case Avoidance::None:
            p.updateFlags = 0;
            break;
        case Avoidance::Low:
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION;
            break;
        case Avoidance::Medium:
        case Avoidance::High:
            p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OBSTACLE_AVOIDANCE |
                            DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
            break;
    }
    p.obstacleAvoidanceType = static_cast<unsigned char>(avoidance == Avoidance::High ? NavAvoidanceConfig::High
                                                                                      : NavAvoidanceConfig::Medium);
    p.queryFilterType = 0;
    p.userData = this;
}

// Detour moves vel towards nvel no faster than maxAcceleration allows. Clearing all three
// velocities makes the agent halt at once instead of gliding to a stop.
void NavAgent::ZeroVelocity() {
    _live.velocity = Vector3(0);
    if (!_live.crowd) return;
    dtCrowdAgent* ag = _live.crowd->crowd().getEditableAgent(_live.index);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
}

// Needs a placed agent. True means a path was installed at once. False means either that the order
// was dropped because no polygon was found, or that it was left to the crowd's own queue;
// hasDestination tells the two apart.
bool NavAgent::RequestPath() {
    NavCrowd& c = *_live.crowd;
    const Vector3 span = _live.surface->boundsMax() - _live.surface->boundsMin();
    Vector3 target;
    // The reach covers the whole surface, so a target beside it still finds a polygon. A surface
    // 40 by 60 and 3 high, with an agent 2 high, gives a reach of 60 and a height of 6.
    const dtPolyRef ref = c.NearestTowards(_live.requested, transform().position() - Vector3(0, baseOffset, 0),
                                           std::max({span.x, span.z, 1.0f}), std::max(span.y, height) * 2, target);
    _live.arrived = false;
    _live.partial = false;
    if (!ref) {  // nothing walkable anywhere near: drop the order
        _live.hasDestination = false;
        c.crowd().resetMoveTarget(_live.index);
        return false;
    }
    // Planned at once, so an order takes effect this frame: on a field of a few
    // dozen polygons a plan costs a couple of microseconds, where the crowd's own
    // queue serves 8 agents per update and leaves the rest walking their old way.
    if (c.InstallPath(_live.index, ref, target)) {
        // A target polygon other than the one asked for marks the path as ending short of it.
        _live.partial = c.crowd().getAgent(_live.index)->targetRef != ref;
        return true;
    }
    c.crowd().requestMoveTarget(_live.index, ref, Dt(target));
    return false;
}

// ---- orders -----------------------------------------------------------------------

bool NavAgent::SetDestination(const Vector3& target) {
    if (!isEnabledInScene()) return false;
    // Stored before Register, since Place plans from these fields if the agent gets onto a surface
    // there. The result true says that the order was taken, not that a path exists.
    _live.requested = target;
    _live.hasDestination = true;
    _live.arrived = false;
    _live.partial = false;
    if (!_live.crowd) NavigationSystem::Get().Register(this);  // a surface may exist by now
    if (!_live.crowd) return true;                             // kept for when one does
    RequestPath();
    return true;
}

void NavAgent::ResetPath() {
    _live.hasDestination = false;
    _live.arrived = false;
    _live.partial = false;
    if (_live.crowd) _live.crowd->crowd().resetMoveTarget(_live.index);
}

// Halts at once, while ResetPath lets the agent slow down within its acceleration. The order is
// kept, so after SetStopped(false) the next PreStep gives the agent its speed back and it walks
// on.
void NavAgent::SetStopped(bool stopped) {
    if (stopped && !_live.stopped) ZeroVelocity();
    _live.stopped = stopped;
    if (_live.crowd && stopped) _live.crowd->crowd().getEditableAgent(_live.index)->params.maxSpeed = 0;
}

// Without a surface for the position nothing changes. Past that check the agent has left its crowd
// and the transform has moved, even if no room or no mesh point is found and the result is false.
// An existing order is planned again from the new spot by Place.
bool NavAgent::Warp(const Vector3& position) {
    if (!isEnabledInScene()) return false;
    NavigationSystem& sys = NavigationSystem::Get();
    NavSurface* s = sys.SurfaceFor(position);
    if (!s) return false;
    Unplace();
    _live.velocity = Vector3(0);
    transform().SetPosition(position + Vector3(0, baseOffset, 0));
    NavCrowd* c = s->CrowdWithRoom();
    return c && Place(*c, *s);
}

// ---- state ------------------------------------------------------------------------

Vector3 NavAgent::velocity() const {
    if (!_live.crowd) return Vector3(0);
    return FromDt(_live.crowd->crowd().getAgent(_live.index)->vel);
}

// Reads nvel, the velocity after avoidance but before the acceleration limit, so it can differ
// from velocity().
Vector3 NavAgent::desiredVelocity() const {
    if (!_live.crowd) return Vector3(0);
    return FromDt(_live.crowd->crowd().getAgent(_live.index)->nvel);
}

// Once a path is valid this is the end of that path, which can lie away from the requested point
// when the target was snapped to the mesh or cannot be reached.
Vector3 NavAgent::destination() const {
    if (!_live.hasDestination) return transform().position() - Vector3(0, baseOffset, 0);
    if (_live.crowd) {
        const dtCrowdAgent* ag = _live.crowd->crowd().getAgent(_live.index);
        if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) return FromDt(ag->corridor.getTarget());
        if (Pending(ag->targetState)) return FromDt(ag->targetPos);
    }
    return _live.requested;
}

bool NavAgent::hasPath() const {
    return _live.hasDestination && _live.crowd &&
           _live.crowd->crowd().getAgent(_live.index)->targetState == DT_CROWDAGENT_TARGET_VALID;
}

bool NavAgent::pathPending() const {
    if (!_live.hasDestination) return false;
    return !_live.crowd || Pending(_live.crowd->crowd().getAgent(_live.index)->targetState);
}

// A straight line until a path is valid, then the length along the corners. From (0, 0) over a
// corner at (3, 0) to the end at (3, 4) it gives 3 + 4 = 7, not 5. The crowd keeps only the next
// few corners, so on a long path the rest is a straight line and the result can be too short.
float NavAgent::remainingDistance() const {
    if (!_live.hasDestination) return 0;
    if (!_live.crowd) return glm::distance(transform().position() - Vector3(0, baseOffset, 0), _live.requested);
    const dtCrowdAgent* ag = _live.crowd->crowd().getAgent(_live.index);
    if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return Dist(ag->npos, ag->targetPos);
    // Along the known corners, then straight on to the end.
    float d = 0;
    const float* prev = ag->npos;
    for (int i = 0; i < ag->ncorners; ++i) {
        d += Dist(prev, &ag->cornerVerts[i * 3]);
        prev = &ag->cornerVerts[i * 3];
    }
    if (ag->ncorners == 0 || !(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
        d += Dist(prev, ag->corridor.getTarget());
    return d;
}

// ---- the frame ----------------------------------------------------------------------

void NavAgent::PreStep() {
    NavCrowd& c = *_live.crowd;
    // Someone moved the transform: the agent goes there.
    if (updatePosition) {
        const Vector3 p = transform().position();
        const Vector3 d = p - _live.written;
        // The limit is squared, so it stands for 0.001 units: a shift of 0.002 counts as a move by
        // hand, one of 0.0005 does not.
        if (glm::dot(d, d) > kHandMoveSq) {
            NavSurface& s = *_live.surface;
            Unplace();
            _live.velocity = Vector3(0);
            if (!Place(c, s)) return;  // the slot just freed is there; only a far move fails
        }
    }
    // Fetched only now, because the placing above may have given the agent another index.
    dtCrowdAgent* ag = c.crowd().getEditableAgent(_live.index);
    if (_live.hasDestination) {
        // The crowd's plan ends short of the target (it cannot be reached), or failed:
        // plan now, to the nearest reachable point.
        const bool failed = ag->targetState == DT_CROWDAGENT_TARGET_FAILED;
        if (failed || (ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getLastPoly() != ag->targetRef)) {
            if (!RequestPath() && failed) ResetPath();  // no way at all: give the order up
        }
    }

    // Must run before the last two lines of this method, as it resets separationWeight to the full
    // value.
    ApplyParams();
    float maxSpeed = speed;
    float separation = kSeparationWeight;
    if (_live.stopped || !_live.hasDestination) {
        maxSpeed = 0;
    } else if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        const float rem = remainingDistance();
        const bool endInSight =
            ag->ncorners == 0 ? rem <= kArriveEpsilon : (ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) != 0;
        const float stopAt = std::max(stoppingDistance, 0.0f);
        // Arriving and leaving use different limits, so a small push does not start the agent
        // again. With a stopping distance of 1 it arrives at 1.05 and walks again only beyond
        // 1.15. The velocity is cleared once, on arrival.
        if (endInSight && rem <= stopAt + kArriveEpsilon) {
            if (!_live.arrived) ZeroVelocity();
            _live.arrived = true;
            maxSpeed = 0;
        } else if (_live.arrived && rem <= stopAt + kArriveEpsilon + kStaySlack) {
            maxSpeed = 0;  // nudged a little: stay
        } else {
            // The speed limit is v = sqrt(2 * a * d). One unit before the stop, with acceleration
            // 8, it is 4, and the separation weight is halved to 1. The root stays real because
            // with the end in sight the branch above has taken everything up to stopAt + 0.05.
            _live.arrived = false;
            // Brake so the halt comes at the stopping distance.
            if (endInSight)
                maxSpeed = std::min(speed, std::sqrt(2.0f * std::max(acceleration, 0.01f) * (rem - stopAt)));
            // Keep apart from others while walking, not while arriving: near its end
            // separation would hold an agent off a spot its neighbours crowd.
            separation = kSeparationWeight * std::clamp((rem - stopAt) / kSeparationFade, 0.0f, 1.0f);
        }
    }
    ag->params.maxSpeed = std::max(0.0f, maxSpeed);
    ag->params.separationWeight = separation;
}

// Needs an agent that is still placed; a PreStep that found no surface after a far move leaves it
// without a crowd.
void NavAgent::PostStep(float dt) {
    const dtCrowdAgent* ag = _live.crowd->crowd().getAgent(_live.index);
    if (updatePosition) {
        transform().SetPosition(FromDt(ag->npos) + Vector3(0, baseOffset, 0));
        // Read back rather than kept from the sum above, so a rounding difference in the transform
        // does not look like a move by hand.
        _live.written = transform().position();
    }
    if (updateRotation && !_live.stopped) {
        const float vx = ag->vel[0], vz = ag->vel[2];
        if (vx * vx + vz * vz > kTurnMinSpeedSq) {
            const Vector3 f = transform().forward();
            const float current = std::atan2(f.x, f.z);
            const float wanted = std::atan2(vx, vz);
            // Takes the shorter way round: from 170 to -170 degrees the difference of -340 becomes
            // +20. At 120 degrees per second and a dt of 0.05 the clamp then allows 6 of them.
            float delta = std::remainder(wanted - current, 2.0f * 3.14159265f);
            const float maxTurn = glm::radians(std::max(angularSpeed, 0.0f)) * dt;
            delta = std::clamp(delta, -maxTurn, maxTurn);
            // Built from the heading alone, so a tilt the transform had is dropped.
            transform().SetRotation(glm::angleAxis(current + delta, kUp));
        }
    }
}

}  // namespace Engine
