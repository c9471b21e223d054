// brightkeep: boots the game's boot scene as a phone would, in a window or
// headless, and writes the run's report at exit.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/assets/AssetLoaderSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/timeline/TimelineSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UISystem.h"
#include "engine/platform/MainLoop.h"
#include "engine/platform/Window.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/settings/StoredSettings.h"
#include "game/app/RunStats.h"
#include "game/foundations/CorvalisExtensions.h"
#include "player/Options.h"
#include "player/Report.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kBootScene = "Boot";
// A headless run with no limit of its own stops after this many game seconds.
constexpr double kDefaultHeadlessSeconds = 600.0;

double MillisecondsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

struct Run {
    const Player::Options& options;
    Engine::World& world;
    Player::FrameTimes frameTimes;
    Clock::time_point started = Clock::now();

    [[nodiscard]] bool Finished() const {
        if (options.frames && Engine::Time::frameCount() >= *options.frames) return true;
        if (options.seconds && Engine::Time::time() + 1e-9 >= *options.seconds) return true;
        return false;
    }

    void StepHeadless() {
        const auto t = Clock::now();
        world.Step();
        frameTimes.Add(MillisecondsSince(t));
    }
};

// Every engine system exists before the first scene, so the frame order is
// the same whatever the scene's components happen to ask for first.
void InstallSystems(Engine::World& world) {
    (void)Engine::InputSystem::Get();
    (void)Engine::UISystem::Get();
    world.GetSystem<Engine::PhysicsWorld>();
    world.GetSystem<Engine::AnimationSystem>();
    (void)Engine::NavigationSystem::Get();
    world.GetSystem<Engine::TimelineSystem>();
    (void)Engine::TweenSystem::Get();
    world.GetSystem<Engine::AudioSystem>();
    world.GetSystem<Engine::RenderSystem>();
}

bool Boot(const Player::Options& options, Engine::World& world) {
    std::string error;
    if (!world.LoadSceneNow(kBootScene, Engine::LoadSceneMode::Single, &error)) {
        std::fprintf(stderr, "brightkeep: the boot scene could not be loaded: %s\n", error.c_str());
        return false;
    }
    if (!options.scene.empty() && !world.LoadSceneNow(options.scene, Engine::LoadSceneMode::Single, &error)) {
        std::fprintf(stderr, "brightkeep: scene \"%s\" could not be loaded: %s\n", options.scene.c_str(), error.c_str());
        return false;
    }
    return true;
}

// "Multisampling" in the stored settings: 0 auto (off on a software
// rasteriser), 1 off, 2 on; anything else is auto.
Engine::Multisampling MultisamplingSetting() {
    const int32_t v = Engine::StoredSettings::GetInt("Multisampling", 0);
    return v == 1 ? Engine::Multisampling::Off : v == 2 ? Engine::Multisampling::On : Engine::Multisampling::Auto;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Player::ParseResult parsed = Player::ParseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "brightkeep: %s\n%s", parsed.error.c_str(), Player::Usage());
        return 2;
    }
    Player::Options options = parsed.options;
    if (options.help) {
        std::fputs(Player::Usage(), stdout);
        return 0;
    }
    if (!options.headless) {
        std::string why;
        if (!Engine::Window::DisplayAvailable(why)) {
            std::fprintf(stderr,
                         "brightkeep: %s.\n"
                         "Run it headless instead: brightkeep --headless --scene TestBattle --seconds 300 --report -\n",
                         why.c_str());
            return 1;
        }
    }
    if (options.headless && !options.seconds && !options.frames) options.seconds = kDefaultHeadlessSeconds;

    Engine::Platform::SetDevelopmentBuild(options.dev || Engine::Platform::IsDevelopmentBuild());
    Engine::Platform::SetHeadless(options.headless);
    Engine::Time::mode = options.headless ? Engine::ClockMode::FixedStep : Engine::ClockMode::RealTime;
    if (options.seed) {
        Engine::Random::Seed(static_cast<uint32_t>(*options.seed));
        Corvalis::Scripts::Utils::CorvalisExtensions::Seed(*options.seed);
    }
    const std::filesystem::path dataDir =
        options.dataDir.empty() ? Engine::StoredSettings::DefaultDirectory() : std::filesystem::path(options.dataDir);
    Engine::StoredSettings::Open(dataDir);
    if (options.autoplay)
        std::fprintf(stderr,
                     "brightkeep: --autoplay: this build has no tap, merge or upgrade screens for the "
                     "autoplayer to use yet; the battle fights on its own\n");
    Corvalis::Scripts::ApplicationCore::RunStats::Reset();
    Engine::Log::ResetErrorCount();

    int status = 0;
    Player::RunFacts facts;
    {
        Engine::World world;
        if (options.contentDir.empty()) Engine::ContentDatabase::Install(world);
        else Engine::ContentDatabase::Install(world, options.contentDir);
        InstallSystems(world);
        Engine::AssetLoaderSystem::Get().SetCacheDir(dataDir / "cache");
        Run run{options, world, {}, Clock::now()};
        std::unique_ptr<Engine::Window> window;
        if (!options.headless || !options.screenshotFile.empty()) {
            // Headless screenshots draw into an offscreen surface; no display needed.
            if (options.headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
            std::string error;
            Engine::WindowOptions windowOptions;
            windowOptions.multisampling = MultisamplingSetting();
            window = Engine::Window::Open(windowOptions, error);
            if (!window) {
                std::fprintf(stderr, "brightkeep: could not open the window: %s\n", error.c_str());
                return 1;
            }
            world.GetSystem<Engine::RenderSystem>().SetRenderer(window->TakeRenderer());
        }
        if (!options.headless) world.GetSystem<Engine::AudioSystem>().OpenDevice();
        if (!Boot(options, world)) {
            status = 1;
        } else if (options.headless) {
            bool shot = false;
            while (!run.Finished()) {
                run.StepHeadless();
                if (!shot && window && Engine::Time::time() + 1e-9 >= *options.screenshotAt) {
                    shot = true;
                    std::string error;
                    if (!world.GetSystem<Engine::RenderSystem>().Screenshot(options.screenshotFile, error)) {
                        std::fprintf(stderr, "brightkeep: screenshot failed: %s\n", error.c_str());
                        status = 1;
                    }
                }
            }
        } else {
            Engine::LoopOptions loop;
            loop.maxFrames = options.frames ? *options.frames : -1;
            loop.maxGameSeconds = options.seconds ? *options.seconds : -1;
            loop.screenshotFile = options.screenshotFile;
            loop.screenshotAt = options.screenshotAt.value_or(0);
            loop.performanceMonitor = options.dev;
            loop.afterFrame = [&run](Engine::World&) {
                run.frameTimes.Add(Engine::Time::unscaledDeltaTime() * 1000.0);
                return true;
            };
            Engine::LoopResult result = Engine::RunMainLoop(world, *window, loop);
            if (!result.error.empty()) {
                std::fprintf(stderr, "brightkeep: %s\n", result.error.c_str());
                status = 1;
            }
        }
        facts.frames = Engine::Time::frameCount();
        facts.gameSeconds = Engine::Time::time();
        facts.wallSeconds = MillisecondsSince(run.started) / 1000.0;
        facts.scenes = world.sceneHistory();
        facts.frameTimes = &run.frameTimes;
        facts.errorsLogged = Engine::Log::ErrorCount();
        if (!options.reportFile.empty() && !Player::WriteReport(Player::BuildReport(facts), options.reportFile))
            status = status ? status : 1;
    }
    return status;
}
