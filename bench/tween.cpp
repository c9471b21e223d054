// Tween cost per frame: 1,000 live tweens advanced once (target: under 0.2 ms).
//
// Mixes what a battle screen runs at once: local moves and scales on
// transforms (the common case), float fades, blendable punches and a few
// looping sequences. Every tween loops forever so the population stays
// constant while the benchmark runs; one iteration is one TweenSystem pass.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenSystem.h"

using namespace Engine;

namespace {

void MakeTweens(World& world, int count, std::vector<float>& floats) {
    world.CreateScene("Bench");
    floats.assign(size_t(count), 0.0f);
    for (int i = 0; i < count; ++i) {
        SceneObject* o = world.CreateObject("Tweened");
        Transform& t = o->transform();
        switch (i % 5) {
            case 0: Tweens::LocalMove(t, {1, 2, 3}, 1.0f + 0.01f * float(i % 7)).SetLoops(-1, LoopType::Yoyo); break;
            case 1: Tweens::Scale(t, 1.5f, 0.8f).SetEase(Ease::OutBack).SetLoops(-1, LoopType::Yoyo); break;
            case 2: {
                float* f = &floats[size_t(i)];
                Tween::To([f] { return *f; }, [f](float v) { *f = v; }, 1.0f, 0.5f)
                    .SetTarget(o)
                    .SetEase(Ease::OutSine)
                    .SetLoops(-1, LoopType::Yoyo);
                break;
            }
            case 3: Tweens::BlendablePunchRotation(t, {0, 10, 0}, 0.3f, 10, 0.3f).SetLoops(-1); break;
            case 4:
                Sequence::Create()
                    .Append(Tweens::LocalMoveX(t, 2, 0.3f))
                    .AppendInterval(0.1f)
                    .Append(Tweens::LocalMoveX(t, 0, 0.3f).SetEase(Ease::InOutQuad))
                    .SetLoops(-1);
                break;
        }
    }
}

void BM_Advance1000LiveTweens(benchmark::State& state) {
    Log::SetQuiet(true);
    World world;
    std::vector<float> floats;
    const int count = static_cast<int>(state.range(0));
    MakeTweens(world, count, floats);
    TweenSystem& system = TweenSystem::Get();
    system.Advance(0, 0);  // join and start them all
    for (auto _ : state) system.Advance(1.0f / 60.0f, 1.0f / 60.0f);
    state.counters["tweens"] = double(system.ActiveCount());
    state.counters["perTween_ns"] =
        benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    Log::SetQuiet(false);
}
BENCHMARK(BM_Advance1000LiveTweens)->Arg(1000)->Unit(benchmark::kMillisecond);

// Making and finishing tweens: 100 short fades started and run out per frame.
void BM_StartAndFinish100TweensPerFrame(benchmark::State& state) {
    Log::SetQuiet(true);
    World world;
    world.CreateScene("Bench");
    std::vector<float> floats(100, 0.0f);
    TweenSystem& system = TweenSystem::Get();
    for (auto _ : state) {
        for (float& f : floats) Tween::To([&f] { return f; }, [&f](float v) { f = v; }, 1.0f, 0.0f);
        system.Advance(1.0f / 60.0f, 1.0f / 60.0f);
    }
    Log::SetQuiet(false);
}
BENCHMARK(BM_StartAndFinish100TweensPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
