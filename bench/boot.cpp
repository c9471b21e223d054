// Boot to first frame of the executable, headless: a fresh process loads the
// content, starts every system, loads the boot scene and the battle scene and
// steps one frame. Each run is its own process, so nothing built once per
// process (models, clips, atlases) is shared between runs.
//
//   BM_BootToFirstFrame   wall time of `brightkeep --headless --scene
//                         TestBattle --frames 1`, process start to exit
//   BM_WindowFirstFrame/S  a fresh process opens its window (offscreen
//                         unless a display is set) and shows its first frame:
//                         S=0 the phone's way (boot scene, first run), S=1 with
//                         --scene G_Ice_Castle; counters from the run's report:
//                         openMs (Window::Open), firstFrameMs (run start to the
//                         first frame shown), firstFrameAfterOpenMs (window
//                         shown to its first frame; the goal is at most 100);
//                         S=2 the phone's way on to the first battle frame
//                         (firstSceneFrameMs, from the run's start)
//   BM_BootToFirstBattleFrame
//                         in process, the phone's way with the tutorial passed:
//                         boot scene → GlobalManagers and the deck → the ice
//                         castle's bundles downloaded (cold cache) or checked
//                         (warm) → the battle built and its first frame
//                         stepped; counters give each phase's wall ms
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/World.h"
#include "engine/platform/Systems.h"
#include "engine/settings/StoredSettings.h"
#include "game/app/Boot.h"
#include "game/app/GlobalManager.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/cards/DeckManager.h"

extern char** environ;

namespace {

void BM_BootToFirstFrame(benchmark::State& state) {
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("brightkeep-boot-" + std::to_string(::getpid()))).string();
    std::vector<std::string> args = {BRIGHTKEEP_PLAYER, "--headless", "--scene", "TestBattle",
                                     "--frames",        "1",          "--data-dir", dataDir};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the executable");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the executable failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}
BENCHMARK(BM_BootToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowFirstFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brightkeep-window-" + std::to_string(::getpid()));
    const std::string report = (dir / "report.json").string();
    std::vector<std::string> args = {BRIGHTKEEP_PLAYER, "--frames", "1", "--report", report, "--data-dir",
                                     (dir / "data").string()};
    if (state.range(0) == 1) args.insert(args.end(), {"--scene", "G_Ice_Castle"});
    if (state.range(0) == 2) args[2] = "180";  // on to the first battle
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A display if there is one, else the offscreen surface.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    const char* display = std::getenv("DISPLAY");
    if (!(display && *display) && !std::getenv("SDL_VIDEODRIVER")) env.emplace_back("SDL_VIDEODRIVER=offscreen");
    env.emplace_back("SDL_AUDIODRIVER=dummy");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    double open = 0, first = 0, afterOpen = 0, scene = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::create_directories(dir, ec);
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data()) != 0) {
            state.SkipWithError("cannot start the executable");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(report);
        const nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !r.is_object() || !r.contains("window")) {
            state.SkipWithError("the executable failed or wrote no window timings");
            break;
        }
        const nlohmann::json& w = r["window"];
        open += w.value("openMs", 0.0);
        first += w.value("firstFrameMs", 0.0);
        afterOpen += w.value("firstFrameAfterOpenMs", 0.0);
        scene += w.value("firstSceneFrameMs", 0.0);
    }
    posix_spawn_file_actions_destroy(&quiet);
    const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["openMs"] = open / n;
    state.counters["firstFrameMs"] = first / n;
    state.counters["firstFrameAfterOpenMs"] = afterOpen / n;
    if (state.range(0) == 2) state.counters["firstSceneFrameMs"] = scene / n;
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_WindowFirstFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Arg 0: a cold cache (every bundle copied and hashed); 1: a warm one (hashed once, as at a new start).
void BM_BootToFirstBattleFrame(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("brightkeep-bootbench-" + std::to_string(::getpid()));
    Engine::StoredSettings::Open(dir / "data");
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    const bool warm = state.range(0) == 1;
    double bootScene = 0, managers = 0, battle = 0, firstFrame = 0;
    for (auto _ : state) {
        std::error_code ec;
        if (!warm) fs::remove_all(dir / "cache", ec);
        const auto t0 = Clock::now();
        Engine::World world;
        Engine::ContentDatabase::Install(world);
        Engine::InstallSystems(world);
        auto& loader = Engine::AssetLoaderSystem::Get();
        loader.SetCacheDir(dir / "cache");
        world.LoadSceneNow("Boot", Engine::LoadSceneMode::Single);
        Corvalis::Scripts::ApplicationCore::GlobalManagersLoader::OnApplicationLoad();
        const auto t1 = Clock::now();
        auto managersUp = [&] {
            auto* deck = world.FindFirst<Corvalis::Scripts::Managers::DeckManager>();
            return deck && deck->IsDeckLoaded();
        };
        while (!managersUp()) world.Step(-1.0f, false);
        const auto t2 = Clock::now();
        // The boot loader asks for the battle in the frame the deck is seen; its bundles copy meanwhile.
        while (world.GetActiveScene() && world.GetActiveScene()->name() != "G_Ice_Castle") {
            const size_t before = world.sceneHistory().size();
            world.Step(-1.0f, false);
            if (world.sceneHistory().size() == before && loader.PendingCount() > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        const auto t3 = Clock::now();
        world.Step(-1.0f, false);  // the battle's first frame
        const auto t4 = Clock::now();
        bootScene += Ms(t0, t1);
        managers += Ms(t1, t2);
        battle += Ms(t2, t3);
        firstFrame += Ms(t3, t4);
    }
    const double n = double(state.iterations());
    state.counters["bootSceneMs"] = bootScene / n;          // content, systems, the boot scene
    state.counters["managersAndDeckMs"] = managers / n;     // GlobalManagers, the deck's label load
    state.counters["downloadAndBattleMs"] = battle / n;     // bundles copied/checked, the battle built (navigation included)
    state.counters["firstBattleFrameMs"] = firstFrame / n;  // the battle's first stepped frame
    Engine::StoredSettings::Close();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_BootToFirstBattleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
