// Animator update for 500 agents, as the Animate step runs it each frame.
// Two loads: everyone walking (a looping clip with a footstep event), and a
// battle where each agent starts an attack every 1.5 s (trigger, attack clip
// with its damage event, exit back to idle) while others walk.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/animation/AnimationEvents.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/Time.h"

using namespace Engine;

namespace {

// A world on the fixed-step clock (the test harness is not linked into benchmarks).
struct BenchWorld {
    World world;
};

// Receives the clips' events. The handlers only bump a counter, so the measured cost is that of
// the animator and its event dispatch, not of game code.
class Agent : public Behaviour<Agent> {
public:
    int blows = 0, steps = 0;
    void DealDamage() { ++blows; }
    void Footstep() { ++steps; }
};
// The names registered here must match the "function" strings in kController, which is how a
// clip's event finds its method.
BK_ANIMATION_EVENT(Agent, DealDamage);
BK_ANIMATION_EVENT(Agent, Footstep);

// Attack leads only to Idle, so an agent that was walking returns to Walk through Idle, its
// IsMoving still being set. Die is reachable from any state through IsDead, which neither load
// sets.
const char* kController = R"({
  "name": "BenchWarrior",
  "parameters": [ { "name": "MoveSpeed", "type": "float", "default": 1 },
                  { "name": "IsMoving", "type": "bool" },
                  { "name": "Attack", "type": "trigger" },
                  { "name": "IsDead", "type": "trigger" } ],
  "clips": [ { "name": "Idle", "length": 1.2, "loop": true },
             { "name": "Walk", "length": 0.8, "loop": true,
               "events": [ { "time": 0.25, "function": "Footstep" }, { "time": 0.75, "function": "Footstep" } ] },
             { "name": "Attack", "length": 0.9, "events": [ { "time": 0.5, "function": "DealDamage" } ] },
             { "name": "Die", "length": 1.0 } ],
  "defaultState": "Idle",
  "states": [
    { "name": "Idle", "clip": "Idle",
      "transitions": [ { "to": "Walk", "conditions": [ { "parameter": "IsMoving" } ] },
                       { "to": "Attack", "conditions": [ { "parameter": "Attack" } ] } ] },
    { "name": "Walk", "clip": "Walk", "speedParameter": "MoveSpeed",
      "transitions": [ { "to": "Idle", "conditions": [ { "parameter": "IsMoving", "mode": "ifNot" } ] },
                       { "to": "Attack", "conditions": [ { "parameter": "Attack" } ] } ] },
    { "name": "Attack", "clip": "Attack", "transitions": [ { "to": "Idle", "exitTime": 1 } ] },
    { "name": "Die", "clip": "Die" } ],
  "anyState": [ { "to": "Die", "conditions": [ { "parameter": "IsDead" } ], "canTransitionToSelf": false } ]
})";

// The animators are raw pointers to components of objects in h.world, so they are usable only as
// long as this Crowd lives.
struct Crowd {
    BenchWorld h;
    std::vector<Animator*> animators;
    explicit Crowd(int n) {
        h.world.CreateScene("Bench");
        std::string error;
        // Parsed once, outside the timed loops, and handed to each animator.
        auto controller = AnimatorController::FromJson(nlohmann::json::parse(kController), "bench", error);
        for (int i = 0; i < n; ++i) {
            SceneObject* o = h.world.CreateObject("Agent");
            o->AddComponent<Agent>();
            auto* a = o->AddComponent<Animator>();
            a->SetController(controller);
            // Spreads the walking speeds, from 1.0 for agent 0 to 1.998 for agent 499, so that the
            // walk cycles drift apart and the footsteps do not all stay in the same frames.
            a->SetFloat("MoveSpeed", 1.0f + 0.002f * float(i));
            animators.push_back(a);
        }
    }
};

// Advances the clock before the update, so that the animators see a step of 1/60 s. Only the
// Animate step runs; the rest of a world step stays out of the measurement.
void Frame() {
    Time::BeginFrame(1.0f / 60.0f);
    AnimationSystem::Current().Run(FrameStep::Animate);
}

void BM_Animators_AllWalking(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    // A bool parameter keeps its value, so setting it once is enough; the change from Idle to Walk
    // falls in the first timed frames.
    for (Animator* a : crowd.animators) a->SetBool("IsMoving", true);
    for (auto _ : state) Frame();
    state.counters["agents"] = double(state.range(0));
    // An inverted rate gives time per agent and frame: 500 agents updated in 50 µs come out as 100
    // ns.
    state.counters["per agent ns"] = benchmark::Counter(double(state.iterations()) * double(state.range(0)),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Animators_AllWalking)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_Animators_Battle(benchmark::State& state) {
    Crowd crowd(static_cast<int>(state.range(0)));
    const size_t n = crowd.animators.size();
    // Every third agent walks, 167 of 500; the others stand in Idle between blows.
    for (size_t i = 0; i < n; ++i) crowd.animators[i]->SetBool("IsMoving", i % 3 == 0);
    size_t frame = 0;
    for (auto _ : state) {
        // Every agent starts a blow every 90 frames (1.5 s), staggered.
        for (size_t i = frame % 90; i < n; i += 90) crowd.animators[i]->SetTrigger("Attack");
        // Counts from 0 and picks the group to trigger: with 500 agents, frame 0 triggers six (0,
        // 90 to 450) and frame 50 triggers five (50 to 410).
        ++frame;
        Frame();
    }
    state.counters["per agent ns"] = benchmark::Counter(double(state.iterations()) * double(n),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Animators_Battle)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
