/*
 * Advances the crowds of the registered surfaces and decides which surface an agent joins. Update
 * takes each crowd in turn through three passes, agents' PreStep, the crowd's own step and agents'
 * PostStep, so input is gathered before the crowd moves and results are read after it. Register
 * and PlaceWaitingAgents both choose a surface by position through SurfaceFor and ask it for a
 * crowd with room before placing the agent. The lists hold plain pointers, so a surface or agent
 * must be unregistered before it is destroyed.
 */
#include "engine/navigation/NavigationSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavCrowd.h"
#include "engine/navigation/NavSurface.h"

namespace Engine {

NavigationSystem* NavigationSystem::Find() {
    return World::HasCurrent() ? World::Current().FindSystem<NavigationSystem>() : nullptr;
}

NavigationSystem& NavigationSystem::Get() { return World::Current().GetSystem<NavigationSystem>(); }

void NavigationSystem::Run(FrameStep step) {
    if (step == FrameStep::MoveAgents) Update(Time::frameDelta());
}

void NavigationSystem::Update(float dt) {
    if (!(dt > 0)) return;
    // The small subtraction keeps rounding from adding a step when dt is a whole multiple of
    // kMaxStep. A dt of 0.1 gives 1.5, so two steps of 0.05. The floor of 1 keeps the division
    // below from dividing by zero for a tiny dt.
    const int steps = std::max(1, static_cast<int>(std::ceil(dt / kMaxStep - 1e-4f)));
    const float h = dt / static_cast<float>(steps);
    for (NavSurface* surface : _surfaces) {
        NavCrowd* crowd = surface->crowd();
        if (!crowd || crowd->agentCount() == 0) continue;
        for (int step = 0; step < steps; ++step) {
            // A snapshot: an agent that re-enters the crowd in PreStep may change slot.
            _stepScratch.clear();
            for (int i = 0; i < crowd->capacity(); ++i)
                if (NavAgent* a = crowd->AgentAt(i)) _stepScratch.push_back(a);
            // Tested right before each call, so an agent that has left the mesh since the snapshot
            // is skipped.
            for (NavAgent* a : _stepScratch)
                if (a->isOnNavMesh()) a->PreStep();
            crowd->Step(h);
            for (NavAgent* a : _stepScratch)
                if (a->isOnNavMesh()) a->PostStep(h);
        }
    }
}

void NavigationSystem::Register(NavSurface* surface) {
    if (std::find(_surfaces.begin(), _surfaces.end(), surface) == _surfaces.end()) _surfaces.push_back(surface);
}

void NavigationSystem::Unregister(NavSurface* surface) {
    _surfaces.erase(std::remove(_surfaces.begin(), _surfaces.end(), surface), _surfaces.end());
}

void NavigationSystem::Register(NavAgent* agent) {
    if (std::find(_agents.begin(), _agents.end(), agent) == _agents.end()) {
        _agents.push_back(agent);
        // Room for every registered agent is set aside here, so filling the snapshot need not
        // allocate mid-frame.
        _stepScratch.reserve(_agents.size());
    }
    if (agent->isOnNavMesh()) return;
    if (NavSurface* s = SurfaceFor(agent->transform().position()))
        if (NavCrowd* c = s->CrowdWithRoom()) agent->Place(*c, *s);
}

void NavigationSystem::Unregister(NavAgent* agent) {
    _agents.erase(std::remove(_agents.begin(), _agents.end(), agent), _agents.end());
}

void NavigationSystem::PlaceWaitingAgents() {
    for (NavAgent* a : _agents) {
        if (a->isOnNavMesh()) continue;
        if (NavSurface* s = SurfaceFor(a->transform().position()))
            if (NavCrowd* c = s->CrowdWithRoom()) a->Place(*c, *s);
    }
}

NavSurface* NavigationSystem::SurfaceFor(const Vector3& p) const {
    NavSurface* first = nullptr;
    for (NavSurface* s : _surfaces) {
        if (!s->HasNavMesh()) continue;
        if (s->ContainsXZ(p)) return s;
        if (!first) first = s;
    }
    return first;
}

}  // namespace Engine
