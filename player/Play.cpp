#include "player/Play.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/assets/AssetLoaderSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Systems.h"
#include "engine/platform/Window.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/UISystem.h"
#include "game/analytics/AnalyticsService.h"
#include "game/app/Boot.h"
#include "game/app/GlobalManager.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/managers/cards/DeckManager.h"
#include "player/Autoplayer.h"
#include "player/Replay.h"
#include "player/Report.h"

namespace Player {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBootScene = "Boot";
// Frames a --scene run may spend bringing up the global managers and loading its scene.
constexpr int kMostBootFrames = 3600;
// A headless run with no limit of its own stops after this many game seconds.
constexpr double kDefaultHeadlessSeconds = 600.0;

std::filesystem::path ContentRoot(const Options& options) {
    return options.contentDir.empty() ? Engine::ContentDatabase::DefaultRoot() : std::filesystem::path(options.contentDir);
}

// A new, empty folder of the user's own under the temporary directory; empty when none could be made.
std::filesystem::path MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brightkeep-replay-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

double MillisecondsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// "Multisampling" in the stored settings: 0 auto (off on a software
// rasteriser), 1 off, 2 on; anything else is auto.
Engine::Multisampling MultisamplingSetting() {
    const int32_t v = Engine::StoredSettings::GetInt("Multisampling", 0);
    return v == 1 ? Engine::Multisampling::Off : v == 2 ? Engine::Multisampling::On : Engine::Multisampling::Auto;
}

// Steps the world without drawing until `done` holds; false after kMostBootFrames.
template <class Pred>
bool StepUntil(Engine::World& world, Pred done) {
    for (int i = 0; i < kMostBootFrames && !done(); ++i) world.Step(-1.0f, false);
    return done();
}

// The boot scene, then the global managers, as on a phone; false when either
// fails, with or without --scene. Without it the boot loader opens the first
// battle once the deck is in; with it, the boot loader stands aside and the
// asked-for scene is loaded through the global manager.
bool Boot(const Options& options, Engine::World& world) {
    using Corvalis::Scripts::Managers::DeckManager;
    using Corvalis::Scripts::Managers::GlobalManager;
    std::string error;
    if (!world.LoadSceneNow(kBootScene, Engine::LoadSceneMode::Single, &error)) {
        std::fprintf(stderr, "brightkeep: the boot scene could not be loaded: %s\n", error.c_str());
        return false;
    }
    if (!options.scene.empty())
        if (auto* boot = world.FindFirst<Corvalis::Scripts::ApplicationCore::BootstrapSceneLoader>())
            world.DestroyImmediate(boot->gameObject());
    Corvalis::Scripts::ApplicationCore::GlobalManagersLoader::OnApplicationLoad();

    // Without the run's managers nothing can be played, whichever scene was asked for.
    const bool managersUp = StepUntil(world, [&] {
        const auto* deck = world.FindFirst<DeckManager>();
        return world.FindFirst<GlobalManager>() && deck && deck->IsDeckLoaded();
    });
    GlobalManager* manager = world.FindFirst<GlobalManager>();
    if (!managersUp || !manager) {
        std::fprintf(stderr, "brightkeep: the global managers did not come up (see the log)\n");
        return false;
    }
    if (options.scene.empty()) return true;  // the boot loader opens the first battle
    bool failed = false;
    manager->LoadSceneByName(options.scene, [&](const std::string& why) {
        failed = true;
        error = why;
    });
    StepUntil(world, [&] { return failed || !manager->IsLoading(); });
    if (failed || manager->IsLoading()) {
        std::fprintf(stderr, "brightkeep: scene \"%s\" could not be loaded: %s\n", options.scene.c_str(),
                     failed ? error.c_str() : "it did not finish loading");
        return false;
    }
    return true;
}

// Steps the fixed-step simulation as fast as it runs, writing the screenshot
// (when there is an offscreen window) at the first frame at or after its time.
// Frames in which the game stands frozen (a tutorial lesson waiting for a
// player, the pause screen) count their unscaled time towards --seconds, so a
// run nobody plays still ends.
void PlayHeadless(const Options& options, Engine::World& world, bool canDraw, FrameTimes& frameTimes, int& status) {
    double playedSeconds = Engine::Time::time();  // the boot and any --scene load have played already
    auto finished = [&] {
        return (options.frames && Engine::Time::frameCount() >= *options.frames) ||
               (options.seconds && playedSeconds + 1e-9 >= *options.seconds);
    };
    bool shot = false;
    while (!finished()) {
        const auto t = Clock::now();
        const double before = Engine::Time::time();
        world.Step();
        frameTimes.Add(MillisecondsSince(t));
        const double gamePassed = Engine::Time::time() - before;
        playedSeconds += Engine::Time::timeScale == 0 ? Engine::Time::unscaledFrameDelta() : gamePassed;
        if (!shot && canDraw && Engine::Time::time() + 1e-9 >= *options.screenshotAt) {
            shot = true;
            std::string error;
            if (!world.GetSystem<Engine::RenderSystem>().Screenshot(options.screenshotFile, error)) {
                std::fprintf(stderr, "brightkeep: screenshot failed: %s\n", error.c_str());
                Engine::Log::CountError();
                status = 1;
            }
        }
    }
}

void PlayInWindow(const Options& options, Engine::World& world, Engine::Window& window, const PlayHooks& hooks,
                  FrameTimes& frameTimes, int& status) {
    Engine::LoopOptions loop;
    // --frames counts every frame of the run, the boot's among them, as headless does.
    loop.maxFrames = options.frames ? std::max<int64_t>(0, *options.frames - Engine::Time::frameCount()) : -1;
    loop.maxGameSeconds = options.seconds ? *options.seconds : -1;
    loop.screenshotFile = options.screenshotFile;
    loop.screenshotAt = options.screenshotAt.value_or(0);
    // The global manager shows the monitor in development runs (its content says when).
    loop.performanceMonitor = false;
    loop.frameSeconds = hooks.frameSeconds;
    // The same figure as headless: what one simulation frame costs.
    loop.afterStep = [&frameTimes](Engine::World&, double stepMs) {
        frameTimes.Add(stepMs);
        return true;
    };
    const Engine::LoopResult result = Engine::RunMainLoop(world, window, loop);
    if (!result.error.empty()) {
        std::fprintf(stderr, "brightkeep: %s\n", result.error.c_str());
        status = 1;
    }
}

}  // namespace

int Play(const Options& given, const PlayHooks& hooks) {
    Options options = given;
    if (!options.headless) {
        std::string why;
        if (!Engine::Window::DisplayAvailable(why)) {
            std::fprintf(stderr,
                         "brightkeep: %s.\n"
                         "Run it headless instead: brightkeep --headless --autoplay --seconds 300 --report -\n",
                         why.c_str());
            return 1;
        }
    }
    // A replay: its own seed, scene, length and store, in this build only.
    Recording replay;
    std::filesystem::path replayDataDir;
    if (!options.replayFile.empty()) {
        std::string error;
        if (!ReadRecording(options.replayFile, replay, error)) {
            std::fprintf(stderr, "brightkeep: %s\n", error.c_str());
            return 1;
        }
        const std::string here = BuildId(ContentRoot(options));
        if (replay.build != here) {
            std::fprintf(stderr,
                         "brightkeep: %s was recorded by another build (%s; this one is %s): a replay plays back only in the "
                         "build, code and content, that recorded it\n",
                         options.replayFile.c_str(), replay.build.c_str(), here.c_str());
            return 1;
        }
        options.seed = replay.seed;
        options.scene = replay.scene;
        options.frames = replay.frames;
        options.seconds.reset();
        // The recorded store, in a folder of its own: a replay never touches the player's saves.
        replayDataDir = MakeTempDir();
        if (replayDataDir.empty()) {
            std::fprintf(stderr, "brightkeep: no temporary folder for the replay's store\n");
            return 1;
        }
        options.dataDir = replayDataDir.string();
    }
    const bool recording = !options.recordFile.empty();
    // A recording needs a seed to give back.
    if (recording && !options.seed) options.seed = std::random_device{}();
    if (options.headless && !options.seconds && !options.frames) options.seconds = kDefaultHeadlessSeconds;

    Engine::Platform::SetDevelopmentBuild(options.dev || Engine::Platform::IsDevelopmentBuild());
    Engine::Platform::SetHeadless(options.headless);
    if (options.seed) {
        Engine::Random::Seed(*options.seed);
        Corvalis::Scripts::Utils::CorvalisExtensions::Seed(*options.seed);
    }
    // Counted from here on: a corrupt settings file is one of this run's errors.
    Engine::Log::ResetErrorCount();
    Corvalis::Scripts::ApplicationCore::RunStats::Reset();
    const std::filesystem::path dataDir =
        options.dataDir.empty() ? Engine::StoredSettings::DefaultDirectory() : std::filesystem::path(options.dataDir);
    Engine::StoredSettings::Open(dataDir);
    Recording record;
    if (!replayDataDir.empty()) {
        for (const auto& [key, value] : replay.settings) Engine::StoredSettings::SetInt(key, value);
        Engine::StoredSettings::Flush();
    }
    if (recording) {
        record.build = BuildId(ContentRoot(options));
        record.seed = *options.seed;
        record.scene = options.scene;
        record.settings = Engine::StoredSettings::AllEntries();
    }

    int status = 0;
    const auto started = Clock::now();
    FrameTimes frameTimes;
    RunFacts facts;
    {
        Engine::World world;
        if (options.contentDir.empty()) Engine::ContentDatabase::Install(world);
        else Engine::ContentDatabase::Install(world, options.contentDir);
        Engine::InstallSystems(world);
        Engine::AssetLoaderSystem::Get().SetCacheDir(dataDir / "cache");
        // Headless frames outrun any copy; waiting for it keeps a run's frames the same everywhere.
        // Recorded and replayed runs wait in a window too: the same frames there as headless.
        Engine::AssetLoaderSystem::Get().SetWaitForDownloads(options.headless || recording || !replayDataDir.empty());
        if (recording)
            Engine::InputSystem::Get().onApplied = [&record](const Engine::InputSystem::TimedEvent& e) { record.events.push_back(e); };
        if (!replayDataDir.empty()) Engine::InputSystem::Get().Replay(replay.events);
        std::unique_ptr<Engine::Window> window;
        if (!options.headless || !options.screenshotFile.empty()) {
            // Headless screenshots draw into an offscreen surface; no display needed.
            if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
            std::string error;
            Engine::WindowOptions windowOptions;
            windowOptions.multisampling = MultisamplingSetting();
            windowOptions.width = options.windowWidth;
            windowOptions.height = options.windowHeight;
            if (!replayDataDir.empty()) {
                windowOptions.width = replay.screenWidth;
                windowOptions.height = replay.screenHeight;
            }
            window = Engine::Window::Open(windowOptions, error);
            if (!window) {
                std::fprintf(stderr, "brightkeep: could not open the window: %s\n", error.c_str());
                Engine::StoredSettings::Close();
                return 1;
            }
            world.GetSystem<Engine::RenderSystem>().SetRenderer(window->TakeRenderer());
        } else {
            // The screen a player's window would have: the UI and the camera lay out for it.
            Engine::Screen::SetResolution(options.windowWidth, options.windowHeight);
            // Nothing is drawn: no glyphs for texts that may never show.
            world.GetSystem<Engine::UISystem>().prepareGlyphsAtLoad = false;
        }
        if (!options.headless) world.GetSystem<Engine::AudioSystem>().OpenDevice();
        // Taps are screen points: a replay sees the screen it was recorded on.
        if (!replayDataDir.empty() && !window) Engine::Screen::SetResolution(replay.screenWidth, replay.screenHeight);
        if (!replayDataDir.empty() && (Engine::Screen::width() != replay.screenWidth || Engine::Screen::height() != replay.screenHeight)) {
            char why[200];
            std::snprintf(why, sizeof why, "the replay was recorded on a %dx%d screen, this window has %dx%d pixels: its taps land elsewhere",
                          replay.screenWidth, replay.screenHeight, Engine::Screen::width(), Engine::Screen::height());
            Engine::Log::Error(why);
        }
        if (!Boot(options, world)) {
            status = 1;
        } else {
            if (options.autoplay)
                Autoplayer::Install(world, options.seed ? static_cast<uint32_t>(*options.seed) : 1u, options.autoplayStyle);
            if (hooks.afterBoot) hooks.afterBoot(world);
            if (options.headless) PlayHeadless(options, world, window != nullptr, frameTimes, status);
            else PlayInWindow(options, world, *window, hooks, frameTimes, status);
            // A run that ends before --at has no frame to write: that is a failed run, not a quiet one.
            if (!options.screenshotFile.empty() && Engine::Time::time() + 1e-9 < options.screenshotAt.value_or(0)) {
                char why[160];
                std::snprintf(why, sizeof why, "no screenshot was written: the run ended at %.3f game seconds, before --at %.3f",
                              Engine::Time::time(), options.screenshotAt.value_or(0));
                Engine::Log::Error(why);
                status = 1;
            }
        }
        if (recording) {
            record.screenWidth = Engine::Screen::width();
            record.screenHeight = Engine::Screen::height();
            record.frames = Engine::Time::frameCount();
            std::string error;
            if (!WriteRecording(record, options.recordFile, error)) {
                std::fprintf(stderr, "brightkeep: %s\n", error.c_str());
                status = status ? status : 1;
            }
            Engine::InputSystem::Get().onApplied = nullptr;
        }
        facts.frames = Engine::Time::frameCount();
        facts.gameSeconds = Engine::Time::time();
        facts.wallSeconds = MillisecondsSince(started) / 1000.0;
        facts.scenes = world.sceneHistory();
        facts.frameTimes = &frameTimes;
        facts.errorsLogged = Engine::Log::ErrorCount();
        if (!options.reportFile.empty() && !WriteReport(BuildReport(facts), options.reportFile))
            status = status ? status : 1;
    }
    // What was flushed is made power-safe and compact before the process ends,
    // not by static destruction at exit, when the file operations it uses may be gone.
    Corvalis::Scripts::Analytics::AnalyticsService::Shutdown();
    Engine::StoredSettings::Close();
    if (!replayDataDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(replayDataDir, ec);
    }
    return status;
}

}  // namespace Player
