// Foundations hot paths: raising an event, the allocation-free component
// lookup and the short number text. Each reports heap allocations per call;
// the first two must stay at zero in the steady state.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/World.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/CustomAction.h"

#include "AllocationCounter.h"

namespace {

using Corvalis::Scripts::Utils::CorvalisExtensions;
using Corvalis::Scripts::Utils::CustomAction;

// Times three small operations and reports the heap allocations each makes per call. Each
// benchmark reads the allocation count just before its timed loop and passes it to
// ReportAllocations, which averages the growth over the iterations. The event and lookup
// benchmarks make one call before that reading, so first-use allocations stay out of the result.
class Counter final : public Engine::Behaviour<Counter> {
public:
    long heard = 0;
    void Hear(int v) { heard += v; }
};
// Five of these are added ahead of the Counter, so the lookup has components of another type to
// get past.
class Filler final : public Engine::Behaviour<Filler> {};

void ReportAllocations(benchmark::State& state, long before) {
    // kAvgIterations divides by the iteration count: 2,000 new allocations over 1,000 iterations
    // shows as 2.
    state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(Testing::Allocations() - before),
                                                     benchmark::Counter::kAvgIterations);
}

void BM_RaiseEvent(benchmark::State& state) {
    Engine::World world;
    world.CreateScene("Bench");
    CustomAction<int> action;
    for (int i = 0; i < state.range(0); ++i)
        action.AddListener<&Counter::Hear>(world.CreateObject("L")->AddComponent<Counter>());
    action.Invoke(1);  // the snapshot buffer grows once
    const long before = Testing::Allocations();
    for (auto _ : state) action.Invoke(1);
    ReportAllocations(state, before);
    // An item is one listener call, not one raise: 1,000 iterations with 64 listeners count as
    // 64,000.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RaiseEvent)->Arg(1)->Arg(8)->Arg(64);

void BM_GetComponentNoAlloc(benchmark::State& state) {
    Engine::World world;
    world.CreateScene("Bench");
    Engine::SceneObject* unit = world.CreateObject("Unit");
    for (int i = 0; i < 5; ++i) unit->AddComponent<Filler>();
    unit->AddComponent<Counter>();
    benchmark::DoNotOptimize(CorvalisExtensions::GetComponentNoAlloc<Counter>(unit));
    const long before = Testing::Allocations();
    for (auto _ : state) benchmark::DoNotOptimize(CorvalisExtensions::GetComponentNoAlloc<Counter>(unit));
    ReportAllocations(state, before);
}
BENCHMARK(BM_GetComponentNoAlloc);

void BM_BigNumberText(benchmark::State& state) {
    int64_t n = 0;
    const long before = Testing::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(CorvalisExtensions::ToBigNumberString(n));
        // Varies the number so texts of different lengths are made: 0, 12345, 98760, 703665 and so
        // on, below five billion. The product stays under 35 billion, which needs the 64-bit type.
        n = (n * 7 + 12'345) % 5'000'000'000;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_BigNumberText);

}  // namespace
