// Physics queries among 500 colliders laid out like a crowded battle field:
// 400 unit capsules (triggers, layer Placeable), 60 buildings and obstacles
// (boxes), 40 spheres, the ground and the two area volumes.
// Targets (issue 3): under 1 µs per sphere overlap, under 3 µs per raycast.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/core/Layers.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Physics.h"

using namespace Engine;

namespace {

// A world on the fixed-step clock (the test harness is not linked into benchmarks).
struct BenchWorld {
    World world;
};

// The battle field shared by all the benchmarks, with 1,024 spheres' centres and rays prepared in
// advance, so the timed loops only index into them. The world owns the objects; units holds plain
// pointers that stay valid as long as h does.
struct Field {
    BenchWorld h;
    std::vector<SceneObject*> units;
    std::vector<Vector3> centers;
    std::vector<Ray> cameraRays;
    std::vector<Ray> flatRays;
    // Queries take a mask built from layer names, while an object's layer takes the single value
    // from NameToLayer.
    int placeable = Layers::MaskOfNames({"Placeable"});
    int tapMask = Layers::MaskOfNames({"PlacementArea"});

    Field() {
        h.world.CreateScene("Bench");
        // A fixed seed repeats the same layout from run to run. All positions, sizes and rays draw
        // from this one sequence, so adding or moving a draw changes everything after it.
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> x(-15, 15), z(-25, 25), u(0, 1);
        auto box = [&](const Vector3& p, const Vector3& s, const char* layer, bool trigger) {
            SceneObject* o = h.world.CreateObject("Box");
            o->layer = Layers::NameToLayer(layer);
            o->transform().localPosition = p;
            auto* b = o->AddComponent<BoxCollider>();
            b->size = s;
            b->isTrigger = trigger;
        };
        // The ground's centre at -0.5 with height 1 puts its top at y = 0, where the units stand.
        // The two area volumes are thin slabs just above it.
        box({0, -0.5f, 0}, {40, 1, 60}, "PlayingField", false);
        box({0, 0.05f, -15}, {30, 0.1f, 14}, "PlacementArea", true);
        box({0, 0.05f, 15}, {30, 0.1f, 14}, "ForbiddenArea", true);
        for (int i = 0; i < 400; ++i) {
            SceneObject* o = h.world.CreateObject("Unit");
            o->layer = Layers::NameToLayer("Placeable");
            o->transform().localPosition = {x(rng), 0, z(rng)};
            auto* c = o->AddComponent<CapsuleCollider>();
            c->radius = 0.4f;
            c->height = 2;
            // The object sits at ground level, so the capsule is raised by half its height to
            // stand on the ground.
            c->center = {0, 1, 0};
            c->isTrigger = true;
            units.push_back(o);
        }
        // With the three boxes above this makes 60, and with 400 capsules and 40 spheres, 500
        // colliders.
        for (int i = 0; i < 57; ++i) box({x(rng), 1, z(rng)}, {1 + 3 * u(rng), 2, 1 + 3 * u(rng)}, "Default", false);
        for (int i = 0; i < 40; ++i) {
            SceneObject* o = h.world.CreateObject("Sphere");
            o->transform().localPosition = {x(rng), 0.5f, z(rng)};
            o->AddComponent<SphereCollider>()->radius = 0.5f + u(rng);
        }
        SceneObject* camObj = h.world.CreateObject("Camera");
        camObj->tag = "MainCamera";
        camObj->transform().localPosition = {0, 30, -40};
        camObj->transform().localRotation = EulerDegrees({45, 0, 0});
        Camera* cam = camObj->AddComponent<Camera>();
        for (int i = 0; i < 1024; ++i) {
            // Sphere centres sit at the middle of a unit's capsule, so a query has at least that
            // unit to find. The 400 units are reused in turn: entry 400 is unit 0 again.
            centers.push_back(units[static_cast<size_t>(i) % units.size()]->transform().position() + Vector3(0, 1, 0));
            cameraRays.push_back(cam->RayThroughScreenPoint(Vector2(u(rng) * 720, u(rng) * 1280)));
            // These start at z = -30, outside the units' range of -25 to 25, and run level at half
            // a unit's height, through the depth of the crowd.
            flatRays.push_back(Ray({x(rng), 1, -30}, {u(rng) - 0.5f, 0, 1}));
        }
    }
};

// Built on the first call, which each benchmark makes before its timed loop. Later benchmarks get
// the same field, including anything an earlier one changed.
Field& TheField() {
    static Field f;
    return f;
}

void BM_OverlapSphere15(benchmark::State& state) {
    Field& f = TheField();
    // The switch belongs to the shared physics world and outlives a benchmark, so each one that
    // makes queries sets it before measuring.
    PhysicsWorld::Current().autoSyncTransforms = state.range(0) != 0;
    Collider* buffer[15];
    size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        // The mask wraps the index, 1024 back to 0. It works because the arrays hold exactly 1,024
        // entries, a power of two; another size needs another way to wrap.
        found += Physics::OverlapSphere(f.centers[i++ & 1023], 3.0f, buffer, 15, f.placeable);
        benchmark::DoNotOptimize(buffer);
    }
    // Average colliders per query, at most 15 because the buffer holds no more.
    state.counters["found/query"] = double(found) / double(state.iterations());
    PhysicsWorld::Current().autoSyncTransforms = true;
}
BENCHMARK(BM_OverlapSphere15)->ArgName("autoSync")->Arg(1)->Arg(0);

// The baseline for BM_OverlapSphere15: the same centres, radius and mask, but the results go to a
// vector, without the limit of 15.
void BM_OverlapSphereBruteForce(benchmark::State& state) {
    Field& f = TheField();
    PhysicsWorld::Current().autoSyncTransforms = true;
    std::vector<Collider*> out;
    size_t i = 0;
    for (auto _ : state) {
        PhysicsWorld::Current().OverlapSphereBruteForce(f.centers[i++ & 1023], 3.0f, out, f.placeable);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_OverlapSphereBruteForce);

void BM_RaycastCameraTap(benchmark::State& state) {
    Field& f = TheField();
    PhysicsWorld::Current().autoSyncTransforms = state.range(0) != 0;
    RayHit hit;
    size_t i = 0;
    int found = 0;
    // Counting hits gives the hit rate, from 0 to 1, and also uses each result so the query can't
    // be optimised away.
    for (auto _ : state) found += Physics::Raycast(f.cameraRays[i++ & 1023], hit, Physics::kInfinity, f.tapMask) ? 1 : 0;
    state.counters["hit rate"] = double(found) / double(state.iterations());
    PhysicsWorld::Current().autoSyncTransforms = true;
}
BENCHMARK(BM_RaycastCameraTap)->ArgName("autoSync")->Arg(1)->Arg(0);

// The same rays as the tap benchmark without its layer filter, so the difference shows what the
// mask saves.
void BM_RaycastCameraAllLayers(benchmark::State& state) {
    Field& f = TheField();
    PhysicsWorld::Current().autoSyncTransforms = state.range(0) != 0;
    RayHit hit;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Physics::Raycast(f.cameraRays[i++ & 1023], hit, Physics::kInfinity, Physics::kAllLayers));
}
BENCHMARK(BM_RaycastCameraAllLayers)->ArgName("autoSync")->Arg(1)->Arg(0);

void BM_RaycastAcrossTheField(benchmark::State& state) {
    Field& f = TheField();
    PhysicsWorld::Current().autoSyncTransforms = state.range(0) != 0;
    RayHit hit;
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Physics::Raycast(f.flatRays[i++ & 1023], hit, Physics::kInfinity, f.placeable));
}
BENCHMARK(BM_RaycastAcrossTheField)->ArgName("autoSync")->Arg(1)->Arg(0);

void BM_RaycastAllAcrossTheField(benchmark::State& state) {
    Field& f = TheField();
    PhysicsWorld::Current().autoSyncTransforms = state.range(0) != 0;
    // Kept outside the loop so that its storage can be reused from one query to the next.
    std::vector<RayHit> hits;
    size_t i = 0;
    for (auto _ : state) {
        Physics::RaycastAll(f.flatRays[i++ & 1023], hits, Physics::kInfinity, Physics::kAllLayers);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_RaycastAllAcrossTheField)->ArgName("autoSync")->Arg(1)->Arg(0);

// Uses the rays and mask of BM_RaycastCameraTap, but collects hits into a vector where that one
// asks for a single hit.
void BM_RaycastBruteForce(benchmark::State& state) {
    Field& f = TheField();
    PhysicsWorld::Current().autoSyncTransforms = true;
    std::vector<RayHit> hits;
    size_t i = 0;
    for (auto _ : state) {
        PhysicsWorld::Current().RaycastAllBruteForce(f.cameraRays[i++ & 1023], hits, Physics::kInfinity, f.tapMask);
        benchmark::DoNotOptimize(hits.data());
    }
}
BENCHMARK(BM_RaycastBruteForce);

// The check every query makes with autoSync on: 500 snapshots, nothing moved.
void BM_SyncNothingMoved(benchmark::State& state) {
    // Called only so that the field exists before the loop asks for the current physics world.
    TheField();
    for (auto _ : state) PhysicsWorld::Current().SyncTransforms();
}
BENCHMARK(BM_SyncNothingMoved);

// A frame of play: all 400 units walk a little, then two taps' rays and three overlaps.
void BM_FrameUnitsWalkThenQueries(benchmark::State& state) {
    Field& f = TheField();
    PhysicsWorld::Current().autoSyncTransforms = true;
    Collider* buffer[15];
    RayHit hit;
    size_t i = 0;
    float step = 0.02f;
    for (auto _ : state) {
        for (SceneObject* u : f.units) u->transform().localPosition.x += step;
        // The units step 0.02 forward one frame and back the next, so however many iterations run,
        // they stay near their starting places and the load stays the same.
        step = -step;
        // The first query after the move has 400 changed transforms to take in; the four after it
        // find nothing new.
        benchmark::DoNotOptimize(Physics::Raycast(f.cameraRays[i & 1023], hit, Physics::kInfinity, f.tapMask));
        benchmark::DoNotOptimize(Physics::Raycast(f.cameraRays[(i + 1) & 1023], hit, Physics::kInfinity, f.tapMask));
        for (int k = 0; k < 3; ++k)
            benchmark::DoNotOptimize(Physics::OverlapSphere(f.centers[(i + k) & 1023], 3.0f, buffer, 15, f.placeable));
        // Five is coprime with 1,024, so the starting index visits every entry before it repeats.
        i += 5;
    }
}
BENCHMARK(BM_FrameUnitsWalkThenQueries)->Unit(benchmark::kMicrosecond);

}  // namespace
