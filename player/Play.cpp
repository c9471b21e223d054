#include "player/Play.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
#include "player/Report.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "game/managers/battle/GameplayManager.h"
#endif

namespace Player {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBootScene = "Boot";
// Frames a --scene run may spend bringing up the global managers and loading its scene.
constexpr int kMostBootFrames = 3600;
// A headless run with no limit of its own stops after this many game seconds.
constexpr double kDefaultHeadlessSeconds = 600.0;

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

// The window's loop: the fixed step from the wall clock, the same frame figures as headless.
Engine::LoopOptions WindowLoopOptions(const Options& options, const PlayHooks& hooks, FrameTimes& frameTimes) {
    Engine::LoopOptions loop;
    loop.maxFrames = options.frames ? *options.frames : -1;
    loop.maxGameSeconds = options.seconds ? *options.seconds : -1;
    loop.screenshotFile = options.screenshotFile;
    loop.screenshotAt = options.screenshotAt.value_or(0);
    // The global manager shows the monitor in development runs (its content says when).
    loop.performanceMonitor = false;
    loop.frameSeconds = hooks.frameSeconds;
#ifdef __EMSCRIPTEN__
    // A page has no headless mode: an autoplayed run there plays as fast as
    // the page can, a little under a display frame of steps per drawn frame.
    if (options.autoplay) loop.fastForwardMs = 14;
#endif
    // The same figure as headless: what one simulation frame costs.
    loop.afterStep = [&frameTimes](Engine::World& w, double stepMs) {
        frameTimes.Add(stepMs);
#ifdef __EMSCRIPTEN__
        // The page times its start-up by these (web/shell.js).
        static bool firstFrame = false, firstBattleFrame = false;
        if (!firstFrame) {
            firstFrame = true;
            EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
        }
        if (!firstBattleFrame && w.FindFirst<Corvalis::Scripts::Managers::GameplayManager>()) {
            firstBattleFrame = true;
            EM_ASM({ if (Module.onFirstBattleFrame) Module.onFirstBattleFrame(); });
        }
#else
        (void)w;
#endif
        return true;
    };
    return loop;
}

void NoteLoopResult(const Engine::LoopResult& result, int& status) {
    if (!result.error.empty()) {
        std::fprintf(stderr, "brightkeep: %s\n", result.error.c_str());
        status = 1;
    }
}

// One run of the game, from its options to its report. On the heap: in the
// browser it outlives the call that starts it.
struct Run {
    Options options;
    PlayHooks hooks;
    std::filesystem::path dataDir;
    int status = 0;
    bool booted = false;
    Clock::time_point started;
    FrameTimes frameTimes;
    RunFacts facts;
    std::unique_ptr<Engine::World> world;
    std::unique_ptr<Engine::Window> window;
};

// Everything up to the first frame of play: the stored settings, the world,
// the window, the boot. False when the run cannot even start (status says
// how; nothing more is to be done); a failed boot still ends with a report.
bool Start(Run& run) {
    Options& options = run.options;
    if (!options.headless) {
        std::string why;
        if (!Engine::Window::DisplayAvailable(why)) {
            std::fprintf(stderr,
                         "brightkeep: %s.\n"
                         "Run it headless instead: brightkeep --headless --autoplay --seconds 300 --report -\n",
                         why.c_str());
            run.status = 1;
            return false;
        }
    }
    if (options.headless && !options.seconds && !options.frames) options.seconds = kDefaultHeadlessSeconds;

    Engine::Platform::SetDevelopmentBuild(options.dev || Engine::Platform::IsDevelopmentBuild());
    // A player's run prints only what they asked for and errors; the engine's
    // notes and the game's channels speak in development builds alone.
    Engine::Log::SetQuiet(!Engine::Platform::IsDevelopmentBuild());
    struct SpeakAgainAfter {
        ~SpeakAgainAfter() { Engine::Log::SetQuiet(false); }
    } speakAgainAfter;  // a run inside a test leaves the log as it found it
    Engine::Platform::SetHeadless(options.headless);
    if (options.seed) {
        Engine::Random::Seed(*options.seed);
        Corvalis::Scripts::Utils::CorvalisExtensions::Seed(*options.seed);
    }
    // Counted from here on: a corrupt settings file is one of this run's errors.
    Engine::Log::ResetErrorCount();
    Corvalis::Scripts::ApplicationCore::RunStats::Reset();
    run.dataDir =
        options.dataDir.empty() ? Engine::StoredSettings::DefaultDirectory() : std::filesystem::path(options.dataDir);
    Engine::StoredSettings::Open(run.dataDir);

    run.started = Clock::now();
    run.world = std::make_unique<Engine::World>();
    Engine::World& world = *run.world;
    if (options.contentDir.empty()) Engine::ContentDatabase::Install(world);
    else Engine::ContentDatabase::Install(world, options.contentDir);
    Engine::InstallSystems(world);
    Engine::AssetLoaderSystem::Get().SetCacheDir(run.dataDir / "cache");
    // Headless frames outrun any copy; waiting for it keeps a run's frames the same everywhere.
    Engine::AssetLoaderSystem::Get().SetWaitForDownloads(options.headless);
    if (!options.headless || !options.screenshotFile.empty()) {
        // Headless screenshots draw into an offscreen surface; no display needed.
        if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        Engine::WindowOptions windowOptions;
        windowOptions.multisampling = MultisamplingSetting();
        windowOptions.width = options.windowWidth;
        windowOptions.height = options.windowHeight;
        run.window = Engine::Window::Open(windowOptions, error);
        if (!run.window) {
            std::fprintf(stderr, "brightkeep: could not open the window: %s\n", error.c_str());
            run.world.reset();
            Engine::StoredSettings::Close();
            run.status = 1;
            return false;
        }
        world.GetSystem<Engine::RenderSystem>().SetRenderer(run.window->TakeRenderer());
    } else {
        // The screen a player's window would have: the UI and the camera lay out for it.
        Engine::Screen::SetResolution(options.windowWidth, options.windowHeight);
        // Nothing is drawn: no glyphs for texts that may never show.
        world.GetSystem<Engine::UISystem>().prepareGlyphsAtLoad = false;
    }
    if (!options.headless) world.GetSystem<Engine::AudioSystem>().OpenDevice();
    if (!Boot(options, world)) {
        run.status = 1;
        return true;
    }
    run.booted = true;
    if (options.autoplay)
        Autoplayer::Install(world, options.seed ? static_cast<uint32_t>(*options.seed) : 1u, options.autoplayStyle);
    if (run.hooks.afterBoot) run.hooks.afterBoot(world);
    return true;
}

// After the last frame: the report, then the stored settings made safe.
int Finish(Run& run) {
    const Options& options = run.options;
    Engine::World& world = *run.world;
    // A run that ends before --at has no frame to write: that is a failed run, not a quiet one.
    if (run.booted && !options.screenshotFile.empty() && Engine::Time::time() + 1e-9 < options.screenshotAt.value_or(0)) {
        char why[160];
        std::snprintf(why, sizeof why, "no screenshot was written: the run ended at %.3f game seconds, before --at %.3f",
                      Engine::Time::time(), options.screenshotAt.value_or(0));
        Engine::Log::Error(why);
        run.status = 1;
    }
    RunFacts& facts = run.facts;
    facts.frames = Engine::Time::frameCount();
    facts.gameSeconds = Engine::Time::time();
    facts.wallSeconds = MillisecondsSince(run.started) / 1000.0;
    facts.scenes = world.sceneHistory();
    facts.frameTimes = &run.frameTimes;
    facts.errorsLogged = Engine::Log::ErrorCount();
    if (const auto* db = Engine::ContentDatabase::Of(world)) facts.contentRoot = db->root().string();
    if (!options.reportFile.empty() && !WriteReport(BuildReport(facts), options.reportFile))
        run.status = run.status ? run.status : 1;
    run.window.reset();
    run.world.reset();
    // What was flushed is made power-safe and compact before the process ends,
    // not by static destruction at exit, when the file operations it uses may be gone.
    Corvalis::Scripts::Analytics::AnalyticsService::Shutdown();
    Engine::StoredSettings::Close();
    return run.status;
}

#ifdef __EMSCRIPTEN__
// Tells the page (web/shell.js) the run has ended and how.
void TellThePage(int status) {
    EM_ASM({ if (Module.onGameEnded) Module.onGameEnded($0); }, status);
}

// The browser owns the loop: each of its frame callbacks runs one drawn frame
// of the same loop (the same accumulator, the same fixed step); the last
// one finishes the run.
void PlayInPage(std::unique_ptr<Run> run) {
    struct Page {
        std::unique_ptr<Run> run;
        std::unique_ptr<Engine::MainLoop> loop;
    };
    auto* page = new Page{std::move(run), nullptr};
    Run& r = *page->run;
    page->loop = std::make_unique<Engine::MainLoop>(*r.world, *r.window, WindowLoopOptions(r.options, r.hooks, r.frameTimes));
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* page = static_cast<Page*>(arg);
            if (page->loop->Frame()) return;
            emscripten_cancel_main_loop();
            NoteLoopResult(page->loop->Finish(), page->run->status);
            page->loop.reset();
            const int status = Finish(*page->run);
            delete page;
            TellThePage(status);
        },
        page, 0, false);
}
#endif

}  // namespace

int Play(const Options& given, const PlayHooks& hooks) {
    auto run = std::make_unique<Run>();
    run->options = given;
    run->hooks = hooks;
    if (!Start(*run)) {
#ifdef __EMSCRIPTEN__
        TellThePage(run->status);
#endif
        return run->status;
    }
    if (run->booted) {
        if (run->options.headless) {
            PlayHeadless(run->options, *run->world, run->window != nullptr, run->frameTimes, run->status);
        } else {
#ifdef __EMSCRIPTEN__
            PlayInPage(std::move(run));
            return 0;  // the page plays on after main returns
#else
            NoteLoopResult(Engine::RunMainLoop(*run->world, *run->window,
                                               WindowLoopOptions(run->options, run->hooks, run->frameTimes)),
                           run->status);
#endif
        }
    }
    const int status = Finish(*run);
#ifdef __EMSCRIPTEN__
    TellThePage(status);
#endif
    return status;
}

}  // namespace Player
