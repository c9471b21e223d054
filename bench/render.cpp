// Render cost of a battle at the phone's resolution on this machine's
// software GL (offscreen driver): the field, both castles, gates and 500
// warriors of four kinds, walking with their animators.
//
//   BM_RenderFrame     one whole frame: world step, gather, draw, and the
//                      rasteriser finishing its work (glFinish)
//   BM_GatherOnly      walking the renderers into instance batches
//   BM_SimulationStep  the same world stepped with the null renderer
// Counters: draw calls, instances and triangles per frame; the render to
// simulation ratio is BM_RenderFrame / BM_SimulationStep.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/animation/Animator.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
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

// A world with the battle scene; every unit walks with its own animator.
void BuildWorld(World& w, int units) {
    Testing::BuildBattleScene(w, units / 2);
    std::vector<MeshRenderer*> renderers;
    w.FindObjectsOfType(renderers);
    for (MeshRenderer* r : renderers) {
        if (r->gameObject()->tag == "Untagged" || r->mesh == "castle" || r->mesh == "gate") continue;
        auto* a = r->gameObject()->AddComponent<Animator>();
        a->SetController(WalkController());
    }
}

struct Offscreen {
    std::unique_ptr<GLContext> context;
    std::string error;
    Offscreen() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        GLContextOptions o;
        o.visible = false;
        o.vsync = false;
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

void BM_RenderFrame(benchmark::State& state) {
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
    World world;
    BuildWorld(world, static_cast<int>(state.range(0)));
    auto& rs = world.GetSystem<RenderSystem>();
    rs.SetRenderer(std::move(renderer));
    world.StepFrames(3);  // uploads and first-use work out of the way
    double gather = 0, draw = 0;
    for (auto _ : state) {
        world.Step();
        gl::Finish();
        gl.context->SwapBuffers();
        gather += rs.timings().gatherMs;
        draw += rs.timings().drawMs;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["drawCalls"] = rs.stats().drawCalls;
    state.counters["instances"] = rs.stats().instances;
    state.counters["triangles"] = static_cast<double>(rs.stats().triangles);
    state.counters["gatherMs"] = gather / n;
    state.counters["drawCallMs"] = draw / n;
    state.counters["pixels"] = Screen::width() * Screen::height();
    rs.SetRenderer(nullptr);
}
BENCHMARK(BM_RenderFrame)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_GatherOnly(benchmark::State& state) {
    World world;
    BuildWorld(world, static_cast<int>(state.range(0)));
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
    World world;
    BuildWorld(world, static_cast<int>(state.range(0)));
    world.GetSystem<RenderSystem>().SetRenderer(std::make_unique<NullRenderer>());
    world.StepFrames(3);
    for (auto _ : state) world.Step();
}
BENCHMARK(BM_SimulationStep)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
