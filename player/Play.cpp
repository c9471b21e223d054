#include "player/Play.h"

#include <chrono>
#include <cinttypes>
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

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "game/managers/battle/GameplayManager.h"
#endif

namespace Player {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBootScene = "Boot";
// A headless --scene start gives up after this many frames in one of its
// stages (headless frames wait for every copy, so a load takes a few).
constexpr int kMostBootFrames = 3600;
// A window waits this many frames (ten seconds) for the run's managers, which
// need no download, and gives a --scene load this many wall seconds: it loads
// on the wall clock, however busy the machine, drawing as it goes.
constexpr int kMostWindowManagerFrames = 600;
constexpr double kMostBootWallSeconds = 300.0;
// A headless run with no limit of its own stops after this many game seconds.
constexpr double kDefaultHeadlessSeconds = 600.0;

std::filesystem::path ContentRoot(const Options& options) {
    return options.contentDir.empty() ? Engine::ContentDatabase::DefaultRoot() : std::filesystem::path(options.contentDir);
}

// A new, empty folder of the user's own under the temporary directory; empty when none could be made.
std::filesystem::path MakeTempDir() {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) return {};
    std::string pattern = (temp / "brightkeep-replay-XXXXXX").string();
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

// The boot scene, then the global managers, as on a phone (SceneStart waits
// for them). Without --scene the boot loader opens the first battle once the
// deck is in; with it, the boot loader stands aside and SceneStart loads the
// asked-for scene.
bool Boot(const Options& options, Engine::World& world) {
    std::string error;
    if (!world.LoadSceneNow(kBootScene, Engine::LoadSceneMode::Single, &error)) {
        std::fprintf(stderr, "brightkeep: the boot scene could not be loaded: %s\n", error.c_str());
        return false;
    }
    if (!options.scene.empty())
        if (auto* boot = world.FindFirst<Corvalis::Scripts::ApplicationCore::BootstrapSceneLoader>())
            world.DestroyImmediate(boot->gameObject());
    Corvalis::Scripts::ApplicationCore::GlobalManagersLoader::OnApplicationLoad();
    return true;
}

// The start, looked at after every stepped frame, headless and in a window
// alike, so the same frames do the same in both. Without the run's managers
// nothing can be played, whichever scene was asked for: once they are up the
// run is ready, or, with --scene, the scene is loaded through the global
// manager and the run is ready when it has loaded. A window steps and draws
// its loading screen meanwhile, on the wall clock.
class SceneStart {
public:
    SceneStart(const Options& options, Engine::World& world, bool wallClock)
        : _world(world), _scene(options.scene), _wallClock(wallClock) {
        Restart();
    }

    [[nodiscard]] bool ready() const noexcept { return _stage == Stage::Ready; }
    [[nodiscard]] bool failed() const noexcept { return _stage == Stage::Failed; }
    [[nodiscard]] bool done() const noexcept { return ready() || failed(); }

    void AfterStep() {
        using Corvalis::Scripts::Managers::DeckManager;
        using Corvalis::Scripts::Managers::GlobalManager;
        if (done()) return;
        ++_frames;
        if (_stage == Stage::Managers) {
            const auto* deck = _world.FindFirst<DeckManager>();
            _manager = _world.FindFirst<GlobalManager>();
            if (_manager && deck && deck->IsDeckLoaded()) {
                if (_scene.empty()) {  // the boot loader opens the first battle
                    _stage = Stage::Ready;
                    return;
                }
                _stage = Stage::Loading;
                Restart();
                _manager->LoadSceneByName(_scene, [this](const std::string& why) {
                    _loadFailed = true;
                    _error = why;
                });
            } else if (TooLong()) {
                Fail("the global managers did not come up (see the log)");
            }
            return;
        }
        if (_loadFailed) {
            Fail("scene \"" + _scene + "\" could not be loaded: " + _error);
        } else if (!_manager->IsLoading()) {
            _stage = Stage::Ready;
        } else if (TooLong()) {
            Fail("scene \"" + _scene + "\" could not be loaded: it did not finish loading in " +
                 (_wallClock ? std::to_string(static_cast<int>(kMostBootWallSeconds)) + " seconds"
                             : std::to_string(kMostBootFrames) + " frames"));
        }
    }

private:
    enum class Stage { Managers, Loading, Ready, Failed };
    void Restart() {
        _frames = 0;
        _since = Clock::now();
    }
    [[nodiscard]] bool TooLong() const {
        if (!_wallClock) return _frames >= kMostBootFrames;
        if (_stage == Stage::Managers) return _frames >= kMostWindowManagerFrames;
        return MillisecondsSince(_since) > kMostBootWallSeconds * 1000.0;
    }
    void Fail(const std::string& why) {
        _stage = Stage::Failed;
        std::fprintf(stderr, "brightkeep: %s\n", why.c_str());
    }

    Engine::World& _world;
    std::string _scene;
    bool _wallClock;
    Stage _stage = Stage::Managers;
    Corvalis::Scripts::Managers::GlobalManager* _manager = nullptr;
    bool _loadFailed = false;
    std::string _error;
    int _frames = 0;
    Clock::time_point _since;
};

// --frames and --seconds, the same in every mode: frames are counted from the
// run's start, and so is game time, the boot included; frames in which the
// game stands frozen (a tutorial lesson waiting for a player, the pause
// screen) count their unscaled time, so a run nobody plays still ends. A
// --scene run plays at least until its scene has loaded.
class RunLimits {
public:
    explicit RunLimits(const Options& options) : _options(options) {}
    // Play begins (the boot, and any --scene load, are behind).
    void Begin() {
        _played = _last = Engine::Time::time();
        _begun = true;
    }
    void AfterStep() {
        const double now = Engine::Time::time();
        _played += Engine::Time::timeScale == 0 ? Engine::Time::unscaledFrameDelta() : now - _last;
        _last = now;
    }
    // Seconds played so far on the clock --seconds and --at read.
    [[nodiscard]] double played() const noexcept { return _played; }
    [[nodiscard]] bool Reached() const {
        return _begun && ((_options.frames && Engine::Time::frameCount() >= *_options.frames) ||
                          (_options.seconds && _played + 1e-9 >= *_options.seconds));
    }

private:
    const Options& _options;
    double _played = 0, _last = 0;
    bool _begun = false;
};

// When a window's frames were first shown.
struct WindowTimes {
    Clock::time_point opened{};       // the window opened
    Clock::time_point firstShown{};   // the first frame (the loading screen)
    Clock::time_point firstPlayed{};  // the first frame stepped in the scene played (past the boot scene)
};

// One run of the game, from its options to its report. On the heap: in the
// browser it outlives the call that starts it.
struct Run {
    Options options;
    PlayHooks hooks;
    std::filesystem::path dataDir;
    int status = 0;
    bool booted = false;  // the boot scene is in; the start goes on frame by frame
    bool shot = false;    // the screenshot was written
    Clock::time_point started;
    WindowTimes times;
    FrameTimes frameTimes;
    RunFacts facts;
    std::unique_ptr<Engine::World> world;
    std::unique_ptr<Engine::Window> window;
    std::unique_ptr<SceneStart> start;
    std::unique_ptr<RunLimits> limits;
    Recording replay;                  // --replay: the run played back
    std::filesystem::path replayStore;  // --replay: its store's folder of its own, removed at the end
    Recording record;                  // --record: the header and the events heard so far
    bool recording = false;
    RecordingWriter recorder;          // --record: the file, written as the run goes
    bool recordFailed = false;         // --record: the file could not be written (and that was said)

    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
    ~Run() {
        Engine::Log::SetQuiet(false);  // a run inside a test leaves the log as it found it
        if (!replayStore.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(replayStore, ec);
        }
    }
};

// --record, after each frame: the file opens once play has begun (the screen
// is known then), and about once a second what was heard so far is written
// and marked, so a run that dies leaves a recording that plays to its last mark.
void KeepRecording(Run& run) {
    if (!run.recording || run.recordFailed) return;
    constexpr int64_t kFramesBetweenMarks = 60;
    const int64_t frame = Engine::Time::frameCount();
    std::string error;
    bool written = true;
    if (!run.recorder.opened()) {
        run.record.screenWidth = Engine::Screen::width();
        run.record.screenHeight = Engine::Screen::height();
        written = run.recorder.Open(run.record, run.options.recordFile, error) &&
                  run.recorder.Mark(run.record.events, frame, error);
    } else if (frame - run.recorder.markedFrames() >= kFramesBetweenMarks) {
        written = run.recorder.Mark(run.record.events, frame, error);
    }
    if (!written) {
        std::fprintf(stderr, "brightkeep: %s\n", error.c_str());
        run.recordFailed = true;
        run.status = run.status ? run.status : 1;
    }
}

// --replay: the recording read and checked, its seed, scene, length, screen
// and store put in place of the run's own; false (status 1, the reason
// printed) when it is no whole recording of this build.
bool TakeReplay(Run& run) {
    Options& options = run.options;
    std::string error;
    if (!ReadRecording(options.replayFile, run.replay, error)) {
        std::fprintf(stderr, "brightkeep: %s\n", error.c_str());
        run.status = 1;
        return false;
    }
    const std::string here = BuildId(ContentRoot(options).string());
    if (run.replay.build != here) {
        std::fprintf(stderr,
                     "brightkeep: %s was recorded by another build (%s; this one is %s): a replay plays back only in "
                     "the build, code and content, that recorded it\n",
                     options.replayFile.c_str(), run.replay.build.c_str(), here.c_str());
        run.status = 1;
        return false;
    }
    if (!run.replay.closed)
        std::fprintf(stderr,
                     "brightkeep: %s: the run that recorded it stopped before its end (a crash?); it plays to frame "
                     "%" PRId64 ", where it was last kept\n",
                     options.replayFile.c_str(), run.replay.frames);
    options.seed = run.replay.seed;
    options.scene = run.replay.scene;
    options.frames = run.replay.frames;
    options.seconds.reset();
    options.autoplay = false;  // its presses are among the recorded events
    options.windowWidth = run.replay.screenWidth;
    options.windowHeight = run.replay.screenHeight;
    // The recorded store, in a folder of its own: a replay never touches the player's saves.
    run.replayStore = MakeTempDir();
    if (run.replayStore.empty()) {
        std::fprintf(stderr, "brightkeep: no temporary folder for the replay's store\n");
        run.status = 1;
        return false;
    }
    options.dataDir = run.replayStore.string();
    return true;
}

// The run's managers (and --scene) are up: the autoplayer and the caller's hook come in, play begins.
void WhenReady(Run& run) {
    const Options& options = run.options;
    if (options.autoplay)
        Autoplayer::Install(*run.world, options.seed ? static_cast<uint32_t>(*options.seed) : 1u, options.autoplayStyle);
    if (run.hooks.afterBoot) run.hooks.afterBoot(*run.world);
    run.limits->Begin();
}

// Steps the fixed-step simulation as fast as it runs, drawing nothing but the
// screenshot's frame (when there is an offscreen window): the first at or
// after its time.
void PlayHeadless(Run& run) {
    const Options& options = run.options;
    Engine::World& world = *run.world;
    while (!run.start->done()) {
        world.Step(-1.0f, false);
        run.start->AfterStep();
    }
    if (run.start->failed()) {
        run.status = 1;
        return;
    }
    WhenReady(run);
    const bool canDraw = run.window != nullptr;
    while (!run.limits->Reached()) {
        const auto t = Clock::now();
        world.Step(-1.0f, false);
        run.frameTimes.Add(MillisecondsSince(t));
        run.limits->AfterStep();
        KeepRecording(run);
        if (!run.shot && canDraw && run.limits->played() + 1e-9 >= *options.screenshotAt) {
            run.shot = true;
            world.Redraw();
            std::string error;
            if (!world.GetSystem<Engine::RenderSystem>().Screenshot(options.screenshotFile, error)) {
                std::fprintf(stderr, "brightkeep: screenshot failed: %s\n", error.c_str());
                Engine::Log::CountError();
                run.status = 1;
            }
        }
    }
}

// The window's loop: the fixed step from the wall clock, from the boot
// scene's first frame on (a --scene load goes on behind the loading screen it
// draws), the same limits and frame figures as headless.
Engine::LoopOptions WindowLoopOptions(Run& run) {
    const Options& options = run.options;
    Engine::LoopOptions loop;
    loop.screenshotFile = options.screenshotFile;
    loop.screenshotAt = options.screenshotAt.value_or(0);
    loop.screenshotClock = [&run] { return run.limits->played(); };
    // Not of the loading screen: the screenshot is of the run asked for.
    loop.holdScreenshot = [&run] { return !run.start->ready(); };
    // The global manager shows the monitor in development runs (its content says when).
    loop.performanceMonitor = false;
    loop.showBeforeFirstStep = true;
    loop.frameSeconds = run.hooks.frameSeconds;
#ifdef __EMSCRIPTEN__
    // A page has no headless mode: an autoplayed run there plays as fast as
    // the page can, a little under a display frame of steps per drawn frame.
    if (options.autoplay) loop.fastForwardMs = 14;
#endif
    loop.afterStep = [&run](Engine::World& w, double stepMs) {
        if (run.times.firstPlayed == Clock::time_point{} && w.GetActiveScene() &&
            w.GetActiveScene()->name() != kBootScene)
            run.times.firstPlayed = Clock::now();
#ifdef __EMSCRIPTEN__
        // The page times its start-up by this (web/shell.js).
        static bool firstBattleFrame = false;
        if (!firstBattleFrame && w.FindFirst<Corvalis::Scripts::Managers::GameplayManager>()) {
            firstBattleFrame = true;
            EM_ASM({ if (Module.onFirstBattleFrame) Module.onFirstBattleFrame(); });
        }
#endif
        if (!run.start->ready()) {
            run.start->AfterStep();
            if (run.start->failed()) {
                run.status = 1;
                return false;
            }
            if (run.start->ready()) WhenReady(run);
            return true;
        }
        // The same figure as headless: what one simulation frame costs.
        run.frameTimes.Add(stepMs);
        run.limits->AfterStep();
        KeepRecording(run);
        return !run.limits->Reached();
    };
    return loop;
}

void NoteLoopResult(Run& run, const Engine::LoopResult& result) {
    run.shot = result.screenshotWritten;
    run.times.firstShown = result.firstShown;
    // What the player saw: frames shown a second, and what one cost.
    run.facts.window["drawnFrames"] = result.drawnFrames;
    if (result.wallSeconds > 0) run.facts.window["drawnPerSecond"] = double(result.drawnFrames) / result.wallSeconds;
    run.facts.window["drawnFrameMs"] = result.frameMs;
    run.facts.window["renderMs"] = result.renderMs;
    if (!result.error.empty()) {
        std::fprintf(stderr, "brightkeep: %s\n", result.error.c_str());
        run.status = 1;
    }
}

// Everything up to the first frame: the stored settings, the world, the
// window, the boot scene; the rest of the start goes on frame by frame
// (SceneStart). False when the run cannot even start (status says how;
// nothing more is to be done); a failed boot still ends with a report.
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
    if (!options.replayFile.empty() && !TakeReplay(run)) return false;
    run.recording = !options.recordFile.empty();
    // A recording gives its seed back: a run without one gets one.
    if (run.recording && !options.seed) options.seed = std::random_device{}();
    if (options.headless && !options.seconds && !options.frames) options.seconds = kDefaultHeadlessSeconds;

    Engine::Platform::SetDevelopmentBuild(options.dev || Engine::Platform::IsDevelopmentBuild());
    // A player's run prints only what they asked for and errors; the engine's
    // notes and the game's channels speak in development builds alone.
    // The whole run, not only its start: ~Run speaks again.
    Engine::Log::SetQuiet(!Engine::Platform::IsDevelopmentBuild());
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
    if (!run.replayStore.empty()) {
        for (const auto& [key, value] : run.replay.settings) Engine::StoredSettings::SetInt(key, value);
        Engine::StoredSettings::Flush();
    }

    run.started = Clock::now();
    run.world = std::make_unique<Engine::World>();
    Engine::World& world = *run.world;
    if (options.contentDir.empty()) Engine::ContentDatabase::Install(world);
    else Engine::ContentDatabase::Install(world, options.contentDir);
    Engine::InstallSystems(world);
    Engine::AssetLoaderSystem::Get().SetCacheDir(run.dataDir / "cache");
    // Headless frames outrun any copy; waiting for it keeps a run's frames the same everywhere.
    // Recorded and replayed runs wait in a window too: the same frames there as headless.
    Engine::AssetLoaderSystem::Get().SetWaitForDownloads(options.headless || run.recording ||
                                                         !run.replayStore.empty());
    auto& input = world.GetSystem<Engine::InputSystem>();
    if (run.recording)
        input.onApplied = [&run](const Engine::InputSystem::TimedEvent& e) { run.record.events.push_back(e); };
    if (!run.replayStore.empty()) input.Replay(run.replay.events);
    if (!options.headless || !options.screenshotFile.empty()) {
        // Headless screenshots draw into an offscreen surface; no display needed.
        if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        Engine::WindowOptions windowOptions;
        windowOptions.multisampling = MultisamplingSetting();
        windowOptions.width = options.windowWidth;
        windowOptions.height = options.windowHeight;
        // A window shows its loading screen at once; a headless screenshot waits for nothing.
        windowOptions.firstFrameAtOnce = !options.headless;
        const auto opening = Clock::now();
        run.window = Engine::Window::Open(windowOptions, error);
        run.facts.window["openMs"] = MillisecondsSince(opening);
        run.times.opened = Clock::now();
        if (!run.window) {
            std::fprintf(stderr, "brightkeep: could not open the window: %s\n", error.c_str());
            run.world.reset();
            Engine::StoredSettings::Close();
            run.status = 1;
            return false;
        }
        world.GetSystem<Engine::RenderSystem>().SetRenderer(run.window->TakeRenderer());
        // The boot scene's title is drawn with glyphs of its own letters only, at once.
        world.GetSystem<Engine::UISystem>().quickGlyphsBeforeFirstFrame = !options.headless;
    } else {
        // The screen a player's window would have: the UI and the camera lay out for it.
        Engine::Screen::SetResolution(options.windowWidth, options.windowHeight);
        // Nothing is drawn: no glyphs for texts that may never show.
        world.GetSystem<Engine::UISystem>().prepareGlyphsAtLoad = false;
    }
    if (!options.headless) world.GetSystem<Engine::AudioSystem>().OpenDevice();
    // Taps are screen points: a replay on another screen (a window shrunk to fit the display) taps elsewhere.
    if (!run.replayStore.empty() &&
        (Engine::Screen::width() != run.replay.screenWidth || Engine::Screen::height() != run.replay.screenHeight)) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "the replay was recorded on a %dx%d screen, this window has %dx%d pixels: its taps land elsewhere",
                      run.replay.screenWidth, run.replay.screenHeight, Engine::Screen::width(), Engine::Screen::height());
        Engine::Log::Error(why);
    }
    if (run.hooks.beforeBoot) run.hooks.beforeBoot(world);
    if (run.recording) {
        // The store as the boot finds it: what the replay starts from.
        run.record.build = BuildId(ContentRoot(options).string());
        run.record.seed = *options.seed;
        run.record.scene = options.scene;
        run.record.settings = Engine::StoredSettings::AllEntries();
    }
    if (!Boot(options, world)) {
        run.status = 1;
        return true;
    }
    run.booted = true;
    run.start = std::make_unique<SceneStart>(options, world, !options.headless);
    run.limits = std::make_unique<RunLimits>(options);
    return true;
}

// After the last frame: the report, then the stored settings made safe.
int Finish(Run& run) {
    const Options& options = run.options;
    Engine::World& world = *run.world;
    // A run that ends without its frame (before --at, its window closed, its scene never up) failed.
    if (run.booted && !options.screenshotFile.empty() && !run.shot && run.status == 0) {
        char why[200];
        std::snprintf(why, sizeof why, "no screenshot was written: the run ended at %.3f seconds of play, before --at %.3f",
                      run.limits ? run.limits->played() : Engine::Time::time(), options.screenshotAt.value_or(0));
        Engine::Log::Error(why);
        run.status = 1;
    }
    if (run.recording) {
        KeepRecording(run);  // a run too short for its first mark opens the file here
        std::string error;
        if (run.recorder.opened() && !run.recorder.Close(run.record.events, Engine::Time::frameCount(), error)) {
            std::fprintf(stderr, "brightkeep: %s\n", error.c_str());
            run.status = run.status ? run.status : 1;
        }
        world.GetSystem<Engine::InputSystem>().onApplied = nullptr;
    }
    RunFacts& facts = run.facts;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    if (run.times.firstShown != Clock::time_point{}) {
        facts.window["firstFrameMs"] = ms(run.times.firstShown - run.started);
        facts.window["firstFrameAfterOpenMs"] = ms(run.times.firstShown - run.times.opened);
    }
    if (run.times.firstPlayed != Clock::time_point{})
        facts.window["firstSceneFrameMs"] = ms(run.times.firstPlayed - run.started);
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
        bool shown = false;
    };
    auto* page = new Page{std::move(run), nullptr};
    Run& r = *page->run;
    page->loop = std::make_unique<Engine::MainLoop>(*r.world, *r.window, WindowLoopOptions(r));
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* page = static_cast<Page*>(arg);
            if (page->loop->Frame()) {
                if (!page->shown) {
                    // The page times its start-up by this (web/shell.js).
                    page->shown = true;
                    EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
                }
                return;
            }
            emscripten_cancel_main_loop();
            NoteLoopResult(*page->run, page->loop->Finish());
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
            PlayHeadless(*run);
        } else {
#ifdef __EMSCRIPTEN__
            PlayInPage(std::move(run));
            return 0;  // the page plays on after main returns
#else
            Run& r = *run;
            NoteLoopResult(r, Engine::RunMainLoop(*r.world, *r.window, WindowLoopOptions(r)));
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
