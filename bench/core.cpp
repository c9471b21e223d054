// Frame step cost of the engine core: trivial components and waiting routines.
// Also counts heap allocations per frame in the steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "AllocationCounter.h"


using namespace Engine;

namespace {

struct Spinner : Behaviour<Spinner> {
    float angle = 0;
    void Update() override { angle += Time::frameDelta() * 90.0f; }
};

struct Waiter : Behaviour<Waiter> {
    long resumes = 0;
    Routine Loop() {
        for (;;) {
            co_await NextFrame();
            ++resumes;
        }
    }
};

// Steps the world for the benchmark's iterations and reports the cost per item and allocations per frame.
void MeasureSteps(benchmark::State& state, World& world, int items, const char* perItemName) {
    world.StepFrames(3);
    long allocBefore = Testing::Allocations();
    long frames = 0;
    for (auto _ : state) {
        world.Step();
        ++frames;
    }
    state.counters[perItemName] = benchmark::Counter(static_cast<double>(items) * static_cast<double>(frames),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(Testing::Allocations() - allocBefore) / static_cast<double>(frames);
}

void BM_FrameStepComponents(benchmark::State& state) {
    World world;
    world.CreateScene("Bench");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("S")->AddComponent<Spinner>();
    MeasureSteps(state, world, n, "ns_per_component");
}
BENCHMARK(BM_FrameStepComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FrameStepRoutines(benchmark::State& state) {
    World world;
    world.CreateScene("Bench");
    const int n = static_cast<int>(state.range(0));
    auto* w = world.CreateObject("W")->AddComponent<Waiter>();
    for (int i = 0; i < n; ++i) w->StartRoutine(w->Loop());
    MeasureSteps(state, world, n, "ns_per_resume");
}
BENCHMARK(BM_FrameStepRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
