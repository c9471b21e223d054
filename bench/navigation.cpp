// Navigation costs on a battle-field-like layout: a 20 × 40 ground, a castle
// at each end, a gate and three obstacles between them.
//
//   CrowdUpdate/<agents>/<avoidance>   one frame of the NavigationSystem (1/60 s):
//       agents' hand-move and braking checks, DetourCrowd's update, transforms
//       written. Half the agents walk from each castle to the other and turn
//       back when they arrive, so they meet and pass in the middle.
//       avoidance: 0 None, 1 Low (the game's: anticipation + separation),
//                  2 Medium, 3 High (+ velocity-obstacle avoidance).
//   Retarget/<agents>   every agent is given a new destination in one frame (a card
//       use re-targets every placeable), plus that frame's crowd update.
//   Rebuild/<agents>   NavSurface::BuildNavMesh() of that field, with that many
//       agents walking on it (each is put into the new crowd where it stands and
//       its path planned at once). Target: under 15 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavTestScene.h"

using namespace Engine;

namespace {

constexpr float kCastleZ = 16.0f;

struct Battlefield {
    std::unique_ptr<World> world;
    NavSurface* surface = nullptr;
    std::vector<NavAgent*> agents;
    std::vector<float> goalZ;

    Battlefield(int agentCount, NavAgent::Avoidance avoidance) {
        Time::fixedStep = 1.0f / 60.0f;
        Log::SetQuiet(true);
        world = std::make_unique<World>();
        world->CreateScene("G_Ice_Castle");
        surface = Testing::MakeField(*world);
        surface->maxAgents = std::max(agentCount, 1);
        Testing::MakeBlock(*world, "Castles/Player", {0, 0, -kCastleZ}, {6, 5, 4});
        Testing::MakeBlock(*world, "Castles/Opponent", {0, 0, kCastleZ}, {6, 5, 4});
        Testing::MakeBlock(*world, "GateLeft", {-5, 0, 6}, {3, 3, 1});
        Testing::MakeBlock(*world, "GateRight", {5, 0, 6}, {3, 3, 1});
        Testing::MakeBlock(*world, "Rock", {-3, 0, -4}, {2, 2, 2});
        Testing::MakeBlock(*world, "Wall", {4, 0, -2}, {4, 2, 1});
        if (!surface->BuildNavMesh()) std::abort();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(-8.5f, 8.5f), z(-4.0f, 4.0f);
        for (int i = 0; i < agentCount; ++i) {
            const bool player = i % 2 == 0;
            // Spread over the own half in front of the castle.
            const Vector3 at{x(rng), 0, (player ? -9.0f : 9.0f) + z(rng)};
            NavAgent* a = Testing::MakeUnit(*world, "Unit" + std::to_string(i), at, 5.0f);
            a->avoidance = avoidance;
            a->stoppingDistance = 1.0f;
            agents.push_back(a);
            goalZ.push_back(player ? kCastleZ : -kCastleZ);
            a->SetDestination({at.x * 0.3f, 0, goalZ.back()});
        }
        world->StepFrames(30);  // everyone walking
    }

    // Sends agents that arrived back to the other castle.
    void TurnArrivedAgents() {
        for (size_t i = 0; i < agents.size(); ++i) {
            NavAgent* a = agents[i];
            if (a->remainingDistance() <= a->stoppingDistance + 0.1f) {
                goalZ[i] = -goalZ[i];
                const Vector3 p = a->transform().position();
                a->SetDestination({p.x * 0.3f, 0, goalZ[i]});
            }
        }
    }
};

void CrowdUpdate(benchmark::State& state) {
    Battlefield field(static_cast<int>(state.range(0)), static_cast<NavAgent::Avoidance>(state.range(1)));
    NavigationSystem& nav = World::Current().GetSystem<NavigationSystem>();
    int frame = 0;
    for (auto _ : state) {
        nav.Update(1.0f / 60.0f);
        if (++frame % 30 == 0) {
            state.PauseTiming();
            field.TurnArrivedAgents();
            state.ResumeTiming();
        }
    }
    state.counters["agents"] = static_cast<double>(field.surface->crowd()->agentCount());
    int moving = 0;
    for (NavAgent* a : field.agents) moving += glm::length(a->velocity()) > 0.5f ? 1 : 0;
    state.counters["moving"] = moving;
}

void Rebuild(benchmark::State& state) {
    Battlefield field(static_cast<int>(state.range(0)), NavAgent::Avoidance::Low);
    for (auto _ : state) {
        if (!field.surface->BuildNavMesh()) state.SkipWithError("build failed");
    }
    state.counters["polygons"] = field.surface->polygonCount();
    state.counters["carved"] = field.surface->carvedCount();
}

// Every agent gets a new destination in the same frame (a card use makes every
// placeable choose its target again), then one crowd update.
void Retarget(benchmark::State& state) {
    Battlefield field(static_cast<int>(state.range(0)), NavAgent::Avoidance::Low);
    NavigationSystem& nav = World::Current().GetSystem<NavigationSystem>();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(-8.5f, 8.5f), z(-18.0f, 18.0f);
    std::vector<Vector3> targets(field.agents.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (Vector3& t : targets) t = {x(rng), 0, z(rng)};
        state.ResumeTiming();
        for (size_t i = 0; i < field.agents.size(); ++i) field.agents[i]->SetDestination(targets[i]);
        nav.Update(1.0f / 60.0f);
    }
}

// The Recast pipeline alone (no scene gathering, no agents), at several cell sizes.
void RecastOnly(benchmark::State& state) {
    Battlefield field(0, NavAgent::Avoidance::Low);
    field.surface->cellSize = static_cast<float>(state.range(0)) / 100.0f;
    NavBuildInput input;
    std::string error;
    if (!field.surface->GatherInput(input, error)) std::abort();
    int polygons = 0;
    for (auto _ : state) {
        NavBuildResult r = BuildNavMesh(field.surface->Settings(), input);
        polygons = r.polygons;
        benchmark::DoNotOptimize(r.mesh.get());
    }
    state.counters["polygons"] = polygons;
}

}  // namespace

BENCHMARK(CrowdUpdate)
    ->ArgNames({"agents", "avoidance"})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({500, 1})
    ->Args({200, 0})
    ->Args({200, 2})
    ->Args({200, 3})
    ->Args({500, 3})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Rebuild)->ArgName("agents")->Arg(0)->Arg(100)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(Retarget)->ArgName("agents")->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(RecastOnly)->ArgName("cellSize_cm")->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond);
