// Content loading cost: building a scene of ~200 objects from JSON, a flat
// scene of tens of thousands, and instantiating a template (clone, reference
// remap, activation).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Writes a small content tree to disk, then times the engine turning that JSON into live objects.
// BenchContent supplies the files, and each benchmark installs a ContentDatabase on its own World
// and repeats one operation: building a scene, loading it in place of the last one, or cloning a
// template. The two registered component types give the JSON plain values and references to
// resolve. In each benchmark the content is declared before the world, so the world is destroyed
// first and the files last.
struct BenchPart : Behaviour<BenchPart> {
    float weight = 1;  // arbitrary units
    Ref<SceneObject> owner;
};

// The three reference fields cover different cases: an object, a component, and a list of objects.
// In the JSON all of them are written as object paths, even weapon, whose path names the object
// that carries the BenchPart.
struct BenchUnit : Behaviour<BenchUnit> {
    float hitPoints = 100;    // hit points, > 0
    float attackRange = 1.5f;  // world units, > 0
    int level = 1;
    Ref<SceneObject> body;
    Ref<BenchPart> weapon;
    std::vector<Ref<SceneObject>> parts;
    int created = 0;
    void OnCreate() override { ++created; }
};

}  // namespace

// The strings are the contract with the JSON below: the type name must match "type" and the field
// names must match the keys under "fields".
BK_REGISTER_TYPE(BenchPart, "BenchPart") { t.Field("weight", &BenchPart::weight).Field("owner", &BenchPart::owner); }
BK_REGISTER_TYPE(BenchUnit, "BenchUnit") {
    t.Field("hitPoints", &BenchUnit::hitPoints).Field("attackRange", &BenchUnit::attackRange).Field("level", &BenchUnit::level);
    t.Field("body", &BenchUnit::body).Field("weapon", &BenchUnit::weapon).Field("parts", &BenchUnit::parts);
}

namespace {

// A content root in /tmp with one unit template and a 200-object scene.
class BenchContent {
public:
    BenchContent() {
        // The process id keeps two runs at once apart. Within one process the path is the same
        // each time, so only one BenchContent may be alive: destroying one would delete the
        // other's files.
        root = fs::temp_directory_path() / ("brightkeep-bench-content-" + std::to_string(::getpid())) / "content";
        fs::create_directories(root / "templates");
        fs::create_directories(root / "scenes");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a database can read it.
        std::ofstream(root / "templates/unit.json") << R"({
          "name": "Unit", "tag": "Player", "layer": "Placeable",
          "components": [ { "type": "BenchUnit", "fields": {
              "hitPoints": 250, "attackRange": 2, "body": "Unit/Body", "weapon": "Unit/Body/Weapon",
              "parts": ["Unit/Body", "Unit/Body/Weapon", "Unit/Shadow"] } } ],
          "children": [
            { "name": "Body", "position": [0, 1, 0], "components": [ { "type": "BenchPart", "fields": { "owner": "Unit" } } ],
              "children": [ { "name": "Weapon", "position": [0.5, 0, 0],
                              "components": [ { "type": "BenchPart", "fields": { "weight": 3, "owner": "Unit" } } ] } ] },
            { "name": "Shadow", "scale": [1, 0.01, 1] } ] })";
        // 50 groups of: a template instance with overrides (4 objects) = 200 objects,
        // plus references across the scene.
        std::string scene = R"({ "scene": "Big", "objects": [)";
        for (int i = 0; i < 50; ++i) {
            if (i) scene += ",";
            // Levels run 1 to 5, and each body points into the next unit: U0 refers to U1, which
            // comes later in the file, and U49 wraps round to U0. References therefore cross
            // instances and can't all be resolved in file order.
            scene += R"({ "name": "Units/U)" + std::to_string(i) + R"(", "template": "templates/unit.json", "position": [)" +
                     std::to_string(i) + R"(, 0, 0], "fields": { "BenchUnit": { "level": )" + std::to_string(i % 5 + 1) +
                     R"(, "body": "Units/U)" + std::to_string((i + 1) % 50) + R"(/Body" } } })";
        }
        scene += "] }";
        std::ofstream(root / "scenes/Big.json") << scene;
    }
    ~BenchContent() {
        std::error_code ec;
        // Removes the per-process directory above "content", not just the root. The error_code
        // overload reports failure without throwing, which matters in a destructor.
        fs::remove_all(root.parent_path(), ec);
    }
    fs::path root;
};

void BM_BuildScene200Objects(benchmark::State& state) {
    BenchContent content;
    World world;
    ContentDatabase& db = ContentDatabase::Install(world, content.root);
    size_t objects = 0;
    for (auto _ : state) {
        // A new Scene each iteration, so the timed loop covers its destruction as well as the
        // build.
        Scene scene("Big");
        std::string error;
        if (!db.BuildScene("Big", scene, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        // Reset each time, so the counter ends as the size of one build and not the sum of all.
        objects = 0;
        // A std::function because the lambda calls itself by name, which an auto variable can't do
        // in its own initialiser.
        std::function<void(const SceneObject&)> count = [&](const SceneObject& g) {
            ++objects;
            for (auto& c : g.children()) count(*c);
        };
        for (auto& r : scene.roots()) count(*r);
        benchmark::DoNotOptimize(objects);
    }
    state.counters["objects"] = static_cast<double>(objects);
    // An inverted rate is seconds per object: 200 objects over 1,000 iterations in 0.1 s is
    // 2,000,000 a second, shown as 0.5 µs.
    state.counters["per_object"] = benchmark::Counter(static_cast<double>(objects) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BuildScene200Objects)->Unit(benchmark::kMicrosecond);

// A flat scene: N objects under one parent. Placing an object must not scan
// its siblings, or the build grows with the square of N.
void BM_BuildFlatScene(benchmark::State& state) {
    BenchContent content;
    const int n = static_cast<int>(state.range(0));
    std::string scene = R"({ "scene": "Flat", "objects": [ { "name": "Crowd", "children": [)";
    for (int i = 0; i < n; ++i) scene += (i ? "," : "") + std::string(R"({ "name": "c)") + std::to_string(i) + "\" }";
    scene += "] } ] }";
    std::ofstream(content.root / "scenes/Flat.json") << scene;
    World world;
    ContentDatabase& db = ContentDatabase::Install(world, content.root);
    for (auto _ : state) {
        Scene built("Flat");
        std::string error;
        if (!db.BuildScene("Flat", built, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(built.roots().front()->children().size());
    }
    // The n children plus their parent, Crowd.
    state.counters["objects"] = n + 1;
}
// Doubling N shows the growth: linear work takes about twice as long at 40,000, quadratic work
// about four times.
BENCHMARK(BM_BuildFlatScene)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// LoadSceneNow replacing the previous copy: build, unload the old objects, activate the new.
void BM_LoadScene200ObjectsLive(benchmark::State& state) {
    BenchContent content;
    World world;
    ContentDatabase::Install(world, content.root);
    for (auto _ : state) {
        if (!world.LoadSceneNow("Big", LoadSceneMode::Single)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    // Read after the last load, so it shows what remains alive and not the total created.
    state.counters["objects"] = static_cast<double>(world.LiveObjectCount());
}
BENCHMARK(BM_LoadScene200ObjectsLive)->Unit(benchmark::kMicrosecond);

void BM_CloneTemplate(benchmark::State& state) {
    BenchContent content;
    World world;
    ContentDatabase& db = ContentDatabase::Install(world, content.root);
    world.CreateScene("Bench");
    // Loaded once before the loop, so reading and parsing the file is not part of the clone time.
    Template* unit = db.LoadTemplate("templates/unit.json");
    if (!unit) {
        state.SkipWithError("template failed");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    long made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Parent for this iteration's clones. Destroying it takes them all away, so every
        // iteration starts with a world of the same size; both steps run with the timer paused.
        SceneObject* holder = world.CreateObject("Holder");
        state.ResumeTiming();
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(world.CloneObject(*unit, &holder->transform()));
        made += n;
        state.PauseTiming();
        world.DestroyImmediate(holder);
        state.ResumeTiming();
    }
    state.counters["ns_per_instantiate"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CloneTemplate)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
