// The authored test battle, loaded from content and played for a minute.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/settings/StoredSettings.h"
#include "engine/render/ParticleSystem.h"
#include "game/app/RunStats.h"
#include "game/effects/ParticlePool.h"
#include "game/managers/battle/GameplayManager.h"

namespace {

using Corvalis::Scripts::ApplicationCore::RunStats;
using Corvalis::Scripts::Managers::GameplayManager;

TEST(TestBattleScene, BothSidesFightShootAndLoseFightersForAMinute) {
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    RunStats::Reset();
    Engine::ContentDatabase::Install(h.world);
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("TestBattle", Engine::LoadSceneMode::Single, &error)) << error;
    h.world.StepSeconds(60);

    const RunStats& stats = RunStats::Get();
    EXPECT_GT(stats.blowsDealt.player, 0);
    EXPECT_GT(stats.blowsDealt.opponent, 0);
    EXPECT_GT(stats.projectilesFired.player, 0);
    EXPECT_GT(stats.projectilesFired.opponent, 0);
    EXPECT_GT(stats.died.player, 0);
    EXPECT_GT(stats.died.opponent, 0);
    EXPECT_GT(stats.peakPlaceables, 10);
    EXPECT_EQ(h.log.Errors(), 0) << "no content mistake, no seeker left without an enemy";
    GameplayManager* manager = GameplayManager::Instance();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->allThinkingPlaceables.size(), manager->allPlayers.size() + manager->allOpponents.size());
    EXPECT_NE(manager->WaveVFX(), nullptr);
    auto* appear = h.world.FindObjectOfType<Corvalis::Scripts::ParticlePool>();
    ASSERT_TRUE(appear);
    int64_t puffs = 0;
    for (const auto& copy : appear->pool) puffs += copy->totalEmitted();
    EXPECT_GT(puffs, 0) << "every card use puffs where its placeables appear";
    Engine::StoredSettings::Close();
}

}  // namespace
