// brightkeep: boots the game's boot scene as a phone would, in a window or
// headless, and writes the run's report at exit.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/content/ContentDatabase.h"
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
        std::fprintf(stderr,
                     "brightkeep: the window is not available in this build; run with --headless "
                     "(add --autoplay --seconds N --report - for a self-playing run)\n");
        return 1;
    }
    if (!options.seconds && !options.frames) options.seconds = kDefaultHeadlessSeconds;

    Engine::Platform::SetDevelopmentBuild(options.dev || Engine::Platform::IsDevelopmentBuild());
    Engine::Platform::SetHeadless(options.headless);
    Engine::Time::mode = Engine::ClockMode::FixedStep;
    if (options.seed) {
        Engine::Random::Seed(static_cast<uint32_t>(*options.seed));
        Corvalis::Scripts::Utils::CorvalisExtensions::Seed(*options.seed);
    }
    Engine::StoredSettings::Open(options.dataDir.empty() ? Engine::StoredSettings::DefaultDirectory()
                                                         : std::filesystem::path(options.dataDir));
    Corvalis::Scripts::ApplicationCore::RunStats::Reset();
    Engine::Log::ResetErrorCount();

    int status = 0;
    Player::RunFacts facts;
    {
        Engine::World world;
        if (options.contentDir.empty()) Engine::ContentDatabase::Install(world);
        else Engine::ContentDatabase::Install(world, options.contentDir);
        Run run{options, world, {}, Clock::now()};
        if (!Boot(options, world)) {
            status = 1;
        } else {
            while (!run.Finished()) run.StepHeadless();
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
