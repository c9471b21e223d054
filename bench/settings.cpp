// Stored settings on the battle's hot path: every opponent kill pays gold and
// gems, and each payment writes the balance through and flushes. A frame in
// which twenty opponent units die makes forty writes and forty flushes; the
// whole frame's share must stay well under a millisecond.
//
// The store lives in a fresh directory beside the working directory (on the
// same disk as the game's data, not a memory file system).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/World.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/progression/PlayerStatsManager.h"

namespace {

using Corvalis::Scripts::Utils::PrefsCenter;

std::filesystem::path BenchDirectory() {
    return std::filesystem::current_path() / ("bench-settings-" + std::to_string(::getpid()));
}

// One frame: twenty kills, each adding its gold drop and then its gem drop.
void BM_FrameWithTwentyKills(benchmark::State& state) {
    const auto dir = BenchDirectory();
    std::filesystem::remove_all(dir);
    Engine::StoredSettings::Open(dir);
    // A store the size of a played save.
    for (const char* key : {"TutorialPassed", "InfantryActiveLevel", "InfantryIdleLevel", "ArcherUnlocked",
                            "ArcherActiveLevel", "ArcherIdleLevel", "Wave", "MaxWave"})
        PrefsCenter::SetInt(key, 3);
    int64_t gold = 1000, gems = 100;
    for (auto _ : state) {
        for (int kill = 0; kill < 20; ++kill) {
            PrefsCenter::SetGold(gold += 104);
            PrefsCenter::SetGems(gems += 51);
        }
    }
    state.counters["flushes/frame"] = 40;
    Engine::StoredSettings::Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameWithTwentyKills)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same frame as the game pays it: through the player-stats manager, each
// payment stored and announced.
void BM_FrameWithTwentyKillsThroughPlayerStats(benchmark::State& state) {
    const auto dir = BenchDirectory();
    std::filesystem::remove_all(dir);
    Engine::StoredSettings::Open(dir);
    {
        Engine::World world;
        world.CreateScene("Bench");
        auto* stats = world.CreateObject("PlayerStats")->AddComponent<Corvalis::Scripts::Managers::PlayerStatsManager>();
        for (auto _ : state) {
            for (int kill = 0; kill < 20; ++kill) {
                stats->AddGold(104);
                stats->AddGems(51);
            }
        }
    }
    Engine::StoredSettings::Close();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FrameWithTwentyKillsThroughPlayerStats)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
