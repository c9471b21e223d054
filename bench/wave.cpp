// A whole wave at scale, headless: the WaveBench scene (the tap battle's
// field, castles and managers, opponent quota 200) with every engine system
// but no window. The player's 200 warriors are placed through UseCard in the
// first frame, as taps would; the CPU opponent sends its 200 on its timers (a
// cooldown of 0.25 s a card); the run ends when the wave is won by clearing.
// Seeded, so every run plays the same wave.
//
//   BM_WaveOf200PerSide   wall time from the first spawn to the wave's end;
//                         counters: game seconds simulated, frames, game
//                         seconds per wall second, units of each side placed
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>

#include "engine/content/ContentDatabase.h"
#include "engine/core/Platform.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Systems.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/RunStats.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/DeckManager.h"

namespace {

using namespace Corvalis::Scripts;

constexpr int kUnitsPerSide = 200;
constexpr float kOpponentCooldown = 0.25f;  // seconds between a card's spawns
constexpr double kGiveUpSeconds = 1200;     // game seconds; a wave that lasts longer is reported as an error

void BM_WaveOf200PerSide(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path dataDir =
            std::filesystem::temp_directory_path() / ("brightkeep-bench-wave-" + std::to_string(::getpid()));
        Engine::Time::fixedStep = 1.0f / 60.0f;
        Engine::Platform::SetDevelopmentBuild(false);
        Engine::StoredSettings::Open(dataDir);
        Utils::PrefsCenter::SetTutorialPassed(true);
        Engine::Random::Seed(5);
        Utils::CorvalisExtensions::Seed(5);
        ApplicationCore::RunStats::Reset();
        {
            Engine::World world;
            Engine::InstallSystems(world);
            Engine::ContentDatabase& content = Engine::ContentDatabase::Install(world);
            std::string error;
            if (!world.LoadSceneNow("WaveBench", Engine::LoadSceneMode::Single, &error)) {
                state.SkipWithError(("WaveBench: " + error).c_str());
                break;
            }
            // The deck's records are shared: the opponent's timers read these cooldowns.
            for (const char* card : {"data/cards/warrior.json", "data/cards/archer.json", "data/cards/mage.json", "data/cards/cavalry.json"})
                if (auto* record = content.LoadAsset<Data::CardDataSO>(card)) record->SpawnCooldown = kOpponentCooldown;
            auto* warriors = content.LoadAsset<Data::CardDataSO>("data/cards/warrior.json");
            Managers::GameplayManager* manager = nullptr;
            for (int i = 0; i < 600 && !(manager = Managers::GameplayManager::Instance()); ++i) world.Step();
            for (int i = 0; i < 600 && manager->allThinkingPlaceables.size() < 2; ++i) world.Step();  // set-up done
            const double start = Engine::Time::time();
            const int64_t startFrame = Engine::Time::frameCount();
            state.ResumeTiming();

            // The player's side: a block of warriors across the placement area.
            for (int i = 0; i < kUnitsPerSide; ++i)
                manager->UseCard(warriors, {-9.0f + static_cast<float>(i % 20) * 0.95f, 0, -13.0f + static_cast<float>(i / 20) * 0.9f},
                                 Data::Faction::Player, Data::DeckType::Active);
            while (!manager->HasWaveCompleted() && !manager->GameOver() && Engine::Time::time() - start < kGiveUpSeconds) world.Step();

            state.PauseTiming();
            if (!manager->HasWaveCompleted()) state.SkipWithError(manager->GameOver() ? "a castle fell before the wave ended" : "the wave never ended");
            const double gameSeconds = Engine::Time::time() - start;
            state.counters["game_s"] = gameSeconds;
            state.counters["frames"] = static_cast<double>(Engine::Time::frameCount() - startFrame);
            state.counters["game_s_per_wall_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
            state.counters["player_units"] = static_cast<double>(ApplicationCore::RunStats::Get().spawnedPlayerTap);
            state.counters["opponent_units"] = static_cast<double>(ApplicationCore::RunStats::Get().spawnedOpponent);
        }
        Engine::StoredSettings::Close();
        std::filesystem::remove_all(dataDir);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WaveOf200PerSide)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
