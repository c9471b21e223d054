// Render cost of a battle at the phone's resolution on this machine's
// software GL (offscreen driver): the field, both castles, gates and up to
// 2,000 warriors of four kinds walking across the field on the navigation
// crowd, each posed by its own animator.
//
//   BM_RenderFrame/N   one whole frame with N warriors (0: the field alone):
//                      world step (crowd, animators), gather, draw, and the
//                      rasteriser finishing its work (glFinish)
//   BM_RenderFrameStillLayer/N  the same with the still parts in a cached layer
//   BM_RenderFrameMeshesOnly/N  the same with every unit drawn from its meshes
//                      (no impostor pictures), for comparison
//   BM_RenderGrowth/N/C  the whole frame with N warriors against the empty
//                      field, both measured in the same run (C=1: with the
//                      still layer cached): overEmpty (goal at most 3 at 500),
//                      and cpuOverEmpty, the same in CPU time of every thread
//   BM_StillLayerGain/N  one battle of N warriors drawn in alternating blocks
//                      of frames with the still layer off and on: onOverOff
//   BM_ChoiceGain/N/C  the same for one drawing choice: C=0 far units as
//                      pictures, 1 soft shadows, 2 the still layer
//   BM_GatherOnly      walking the renderers into instance batches
//   BM_SimulationStep  the same world stepped with the null renderer
// Counters: draw calls, instances, triangles and impostors per frame, the
// CPU time of every thread of the process a frame (cpuMs: the rasteriser's
// work, whatever else the machine runs meanwhile; LP_NUM_THREADS=1 makes
// the wall time of a frame that work too), the
// impostor atlas's memory (atlasMB), and the frame's
// render share (gather + draw) against its simulation share.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavTestScene.h"
#include "engine/render/GL.h"
#include "engine/render/GLContext.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTestScene.h"

namespace {

using namespace Engine;

std::shared_ptr<const AnimatorController> WalkController() {
    std::string error;
    static auto c = AnimatorController::FromJson(nlohmann::json::parse(R"({
        "clips": [ { "name": "Walk", "length": 0.8, "loop": true, "pose": "walk" } ],
        "states": [ { "name": "Walk", "clip": "Walk" } ] })"),
                                                 "bench", error);
    return c;
}

// The battle scene's field, castles and gates, with a navigation surface
// under them; every unit walks to the far castle and turns back on arrival.
struct Battle {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::vector<NavAgent*> agents;

    explicit Battle(int units) {
        Log::SetQuiet(true);
        Testing::BuildBattleScene(*world, 0);
        NavSurface* surface = Testing::MakeField(*world, 20, 40);
        surface->maxAgents = std::max(units, 1);
        Testing::MakeBlock(*world, "PlayerCastleBlock", {0, 0, -17}, {6, 5, 4});
        Testing::MakeBlock(*world, "OpponentCastleBlock", {0, 0, 17}, {6, 5, 4});
        if (!surface->BuildNavMesh()) std::abort();
        for (int i = 0; i < units; ++i) {
            const bool player = i % 2 == 0;
            const int k = i / 2;
            const Vector3 at{-8.5f + 17.0f * static_cast<float>(k % 16) / 15.0f, 0,
                             (player ? -9.0f : 9.0f) + (player ? -1.0f : 1.0f) * static_cast<float>(k / 16 % 6)};
            NavAgent* a = Testing::MakeUnit(*world, "Unit" + std::to_string(i), at, 3.0f);
            SceneObject* o = a->gameObject();
            o->tag = player ? "Player" : "Opponent";
            o->AddComponent<MeshRenderer>()->mesh = Testing::UnitKind(k);
            o->AddComponent<Animator>()->SetController(WalkController());
            a->stoppingDistance = 1.0f;
            a->SetDestination({at.x * 0.5f, 0, player ? 12.0f : -12.0f});
            agents.push_back(a);
        }
        world->StepFrames(3);
    }
    void TurnArrived() {
        for (NavAgent* a : agents)
            if (a->remainingDistance() <= a->stoppingDistance + 0.1f) {
                const Vector3 p = a->transform().position();
                a->SetDestination({p.x, 0, p.z > 0 ? -12.0f : 12.0f});
            }
    }
};

// BRIGHTKEEP_BENCH_MSAA=4 asks for a multisampled surface, to price it.
struct Offscreen {
    std::unique_ptr<GLContext> context;
    std::string error;
    Offscreen() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        GLContextOptions o;
        o.visible = false;
        o.vsync = false;
        if (const char* msaa = std::getenv("BRIGHTKEEP_BENCH_MSAA")) o.msaaSamples = std::atoi(msaa);
        context = GLContext::Create(o, error);
        if (context) {
            int w = 0, h = 0;
            context->DrawableSize(w, h);
            Screen::SetResolution(w, h);
        }
    }
};

Offscreen& Context() {
    static Offscreen o;
    return o;
}

// One frame of the battle, stepped, drawn and finished on the GPU: its wall milliseconds.
double DrawnFrameMs(Battle& battle, Offscreen& gl) {
    const auto t0 = std::chrono::steady_clock::now();
    battle.TurnArrived();
    battle.world->Step();
    gl::Finish();
    gl.context->SwapBuffers();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// CPU time of the whole process, every thread (the rasteriser's among them):
// the work a frame asks for, whatever else the machine runs meanwhile.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void RenderFrames(benchmark::State& state, bool cacheStillLayer, bool impostors = true) {
    Offscreen& gl = Context();
    if (!gl.context) {
        state.SkipWithError(("no GL context: " + gl.error).c_str());
        return;
    }
    std::string error;
    using Clock = std::chrono::steady_clock;
    const auto created = Clock::now();
    auto renderer = GLRenderer::Create(error);
    gl::Finish();
    const double startMs = std::chrono::duration<double, std::milli>(Clock::now() - created).count();
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    const size_t atlasBytes = renderer->ImpostorAtlasBytes();
    Battle battle(static_cast<int>(state.range(0)));
    World& world = *battle.world;
    auto& rs = world.GetSystem<RenderSystem>();
    rs.settings.cacheStillLayer = cacheStillLayer;
    if (!impostors) rs.settings.impostorBelowPixels = 0;
    rs.SetRenderer(std::move(renderer));
    world.StepFrames(3);  // uploads and first-use work out of the way
    double gather = 0, draw = 0, finish = 0, frame = 0;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const double cpu0 = ProcessCpuMs();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        battle.TurnArrived();
        world.Step();
        const auto t1 = Clock::now();
        gl::Finish();
        gl.context->SwapBuffers();
        const auto t2 = Clock::now();
        frame += ms(t2 - t0);
        finish += ms(t2 - t1);
        gather += rs.timings().gatherMs;
        draw += rs.timings().drawMs;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["cpuMs"] = (ProcessCpuMs() - cpu0) / n;
    const double renderMs = (gather + draw + finish) / n;
    const double simMs = frame / n - renderMs;
    state.counters["renderMs"] = renderMs;
    state.counters["simMs"] = simMs;
    state.counters["renderPerSim"] = simMs > 0 ? renderMs / simMs : 0;
    state.counters["drawCalls"] = rs.stats().drawCalls;
    state.counters["instances"] = rs.stats().instances;
    state.counters["triangles"] = static_cast<double>(rs.stats().triangles);
    state.counters["impostors"] = rs.stats().impostors;
    state.counters["rendererStartMs"] = startMs;  // shaders, mesh uploads, the atlases painted
    state.counters["atlasMB"] = impostors ? static_cast<double>(atlasBytes) / 1048576.0 : 0;
    state.counters["gatherMs"] = gather / n;
    state.counters["pixels"] = Screen::width() * Screen::height();
    GLint samples = 0;
    gl::GetIntegerv(GL_SAMPLES, &samples);
    state.counters["samples"] = samples;
    // BRIGHTKEEP_BENCH_SHOTS=DIR keeps the last frame of each run, to look at.
    if (const char* dir = std::getenv("BRIGHTKEEP_BENCH_SHOTS")) {
        std::string shotError;
        const std::string file = std::string(dir) + "/" + (impostors ? "frame_" : "meshes_") +
                                 (cacheStillLayer ? "still_" : "") + std::to_string(state.range(0)) + ".png";
        if (!rs.Screenshot(file, shotError)) state.SkipWithError(shotError.c_str());
    }
    rs.SetRenderer(nullptr);
}
void BM_RenderFrame(benchmark::State& state) { RenderFrames(state, false); }
void BM_RenderFrameStillLayer(benchmark::State& state) { RenderFrames(state, true); }
void BM_RenderFrameMeshesOnly(benchmark::State& state) { RenderFrames(state, false, false); }
// 0 warriors: the field, castles and gates alone.
BENCHMARK(BM_RenderFrameStillLayer)->Arg(0)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFrameMeshesOnly)->Arg(500)->Unit(benchmark::kMillisecond);

// Median milliseconds of a whole frame (step, gather, draw, finish) of `units` warriors.
// `cpuMs` gets the CPU time of every thread a frame, the mean.
double WholeFrameMs(int units, bool cacheStillLayer, int frames, std::string& error, double& cpuMs) {
    Offscreen& gl = Context();
    if (!gl.context) {
        error = "no GL context: " + gl.error;
        return -1;
    }
    auto renderer = GLRenderer::Create(error);
    if (!renderer) return -1;
    Battle battle(units);
    World& world = *battle.world;
    auto& rs = world.GetSystem<RenderSystem>();
    rs.settings.cacheStillLayer = cacheStillLayer;
    rs.SetRenderer(std::move(renderer));
    world.StepFrames(3);
    std::vector<double> ms;
    const double cpu0 = ProcessCpuMs();
    for (int f = 0; f < frames; ++f) ms.push_back(DrawnFrameMs(battle, gl));
    // BRIGHTKEEP_BENCH_SHOTS=DIR keeps the last frame, the same from run to run.
    if (const char* dir = std::getenv("BRIGHTKEEP_BENCH_SHOTS")) {
        std::string shotError;
        const std::string file = std::string(dir) + "/growth_" + (cacheStillLayer ? "still_" : "") +
                                 std::to_string(units) + ".png";
        if (!rs.Screenshot(file, shotError)) error = shotError;
    }
    cpuMs = (ProcessCpuMs() - cpu0) / frames;
    rs.SetRenderer(nullptr);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_RenderGrowth(benchmark::State& state) {
    const int units = static_cast<int>(state.range(0));
    const bool still = state.range(1) != 0;
    double empty = 0, full = 0, emptyCpu = 0, fullCpu = 0;
    std::string error;
    for (auto _ : state) {
        empty = WholeFrameMs(0, still, 60, error, emptyCpu);
        full = WholeFrameMs(units, still, 60, error, fullCpu);
    }
    if (empty < 0 || full < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    state.counters["frameMs"] = full;
    state.counters["emptyMs"] = empty;
    state.counters["overEmpty"] = empty > 0 ? full / empty : 0;
    // The same in work (CPU time of every thread): steadier on a busy machine.
    state.counters["cpuOverEmpty"] = emptyCpu > 0 ? fullCpu / emptyCpu : 0;
}
BENCHMARK(BM_RenderGrowth)
    ->ArgsProduct({{100, 500, 1000, 2000, 4000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What one drawing choice costs or saves on a battle of `state.range(0)`
// warriors, in alternating blocks of frames with the choice off and on (a
// block's first frames, which redraw whatever the choice keeps, are left
// out): onOverOff below 1 where the choice saves time.
void PriceChoice(benchmark::State& state, const std::function<void(RenderSystem&, bool)>& choose, int frames,
                 int settle) {
    Offscreen& gl = Context();
    if (!gl.context) {
        state.SkipWithError(("no GL context: " + gl.error).c_str());
        return;
    }
    std::string error;
    auto renderer = GLRenderer::Create(error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    Battle battle(static_cast<int>(state.range(0)));
    World& world = *battle.world;
    auto& rs = world.GetSystem<RenderSystem>();
    rs.SetRenderer(std::move(renderer));
    world.StepFrames(3);
    std::vector<double> off, on;
    constexpr int kBlocks = 8;
    for (auto _ : state) {
        for (int b = 0; b < 2 * kBlocks; ++b) {
            const bool chosen = b % 2 == 1;
            choose(rs, chosen);
            for (int f = 0; f < frames; ++f) {
                const double ms = DrawnFrameMs(battle, gl);
                if (f >= settle) (chosen ? on : off).push_back(ms);
            }
        }
    }
    rs.SetRenderer(nullptr);
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double offMs = median(off), onMs = median(on);
    state.counters["offMs"] = offMs;
    state.counters["onMs"] = onMs;
    state.counters["onOverOff"] = offMs > 0 ? onMs / offMs : 0;
}

// The still layer's gain, from no warriors to a crowd.
void BM_StillLayerGain(benchmark::State& state) {
    PriceChoice(state, [](RenderSystem& rs, bool on) { rs.settings.cacheStillLayer = on; }, 16, 3);
}
BENCHMARK(BM_StillLayerGain)->Arg(0)->Arg(100)->Arg(500)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// One choice each: C=0 far units as pictures (off: from their meshes),
// C=1 soft shadows, C=2 the still layer.
void BM_ChoiceGain(benchmark::State& state) {
    const RenderSettings defaults;
    const int64_t choice = state.range(1);
    PriceChoice(
        state,
        [&](RenderSystem& rs, bool on) {
            switch (choice) {
                case 0: rs.settings.impostorBelowPixels = on ? defaults.impostorBelowPixels : 0; break;
                case 1: rs.settings.drawShadows = on; break;
                default: rs.settings.cacheStillLayer = on; break;
            }
        },
        12, 2);
}
BENCHMARK(BM_ChoiceGain)->ArgsProduct({{500, 2000}, {0, 1, 2}})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GatherOnly(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    World& world = *battle.world;
    auto& rs = world.GetSystem<RenderSystem>();
    world.StepFrames(3);
    RenderFrame frame;
    for (auto _ : state) {
        rs.Gather(frame);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
}
BENCHMARK(BM_GatherOnly)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_SimulationStep(benchmark::State& state) {
    Battle battle(static_cast<int>(state.range(0)));
    World& world = *battle.world;
    world.GetSystem<RenderSystem>().SetRenderer(std::make_unique<NullRenderer>());
    for (auto _ : state) {
        battle.TurnArrived();
        world.Step();
    }
}
BENCHMARK(BM_SimulationStep)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
