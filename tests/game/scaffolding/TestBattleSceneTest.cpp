// The authored test battle, loaded from content and played for a minute.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/settings/StoredSettings.h"
#include "engine/render/ParticleSystem.h"
#include "game/foundations/RunStats.h"
#include "game/data/CardDataSO.h"
#include "game/effects/ParticlePool.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Building.h"

namespace {

using Corvalis::Scripts::ApplicationCore::RunStats;
using Corvalis::Scripts::Managers::GameplayManager;
using Corvalis::Scripts::Placeables::Building;
using Faction = Corvalis::Scripts::Data::Faction;

TEST(TestBattleScene, BothSidesFightShootAndLoseFightersForAMinute) {
    Testing::Harness h;
    // The settings go into the harness's own data folder and are opened before the scene loads, so
    // the run neither reads nor changes stored values from elsewhere. They are closed again at the
    // end of the test.
    Engine::StoredSettings::Open(h.dataDir.path());
    // The statistics are shared by the whole process. Without the reset, counts from tests that
    // ran earlier could satisfy the checks below.
    RunStats::Reset();
    // The content database has to be in place before the scene is loaded, since the scene comes
    // from content.
    Engine::ContentDatabase::Install(h.world);
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("TestBattle", Engine::LoadSceneMode::Single, &error)) << error;
    h.world.StepSeconds(60);

    // The checks ask for more than zero and not for exact counts, so balance changes in the
    // content do not break them as long as both sides strike, shoot and lose units.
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
    // Every thinking placeable must be in the common list and in the list of its side. A
    // difference would mean that joining or leaving had updated only one of them.
    EXPECT_EQ(manager->allThinkingPlaceables.size(), manager->allPlayers.size() + manager->allOpponents.size());
    EXPECT_NE(manager->WaveVFX(), nullptr);
    auto* appear = h.world.FindFirst<Corvalis::Scripts::ParticlePool>();
    ASSERT_TRUE(appear);
    int64_t puffs = 0;
    // The emitted particles are added up over the whole pool, because which copy serves a given
    // card use does not matter here.
    for (const auto& copy : appear->pool) puffs += copy->totalEmitted();
    EXPECT_GT(puffs, 0) << "every card use puffs where its placeables appear";
    Engine::StoredSettings::Close();
}

TEST(TestBattleScene, TheCastleShootsAnAttackerInReachUntilItFalls) {
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    RunStats::Reset();
    Engine::ContentDatabase& content = Engine::ContentDatabase::Install(h.world);
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("TestBattle", Engine::LoadSceneMode::Single, &error)) << error;
    // The scene's own spawners are removed first, so the castle faces a single attacker and its
    // shots and wounds can be put down to that one fight.
    for (const char* spawns : {"Spawns/PlayerFighters", "Spawns/PlayerArchers", "Spawns/OpponentFighters", "Spawns/OpponentArchers"})
        h.world.Destroy(h.world.Find(spawns));
    // A few frames let the removal take effect before the attacker is placed and counted.
    h.world.StepFrames(3);
    GameplayManager* manager = GameplayManager::Instance();
    ASSERT_TRUE(manager);
    auto* card = content.LoadAsset<Corvalis::Scripts::Data::CardDataSO>("data/cards/test_fighter.json");
    ASSERT_TRUE(card);
    manager->UseCard(card, {0, 0, -12}, Faction::Opponent, Corvalis::Scripts::Data::DeckType::Active);
    ASSERT_EQ(manager->opponentUnits.size(), 1u);
    // The attacker dies during the test and its object may be destroyed, so it is held by a Ref,
    // which turns empty then. A raw pointer would dangle in the wait at the end.
    Engine::Ref<Corvalis::Scripts::Placeables::ThinkingPlaceable> attacker(manager->opponentUnits[0].Get());
    auto* castle = h.world.Find("Castles/Player")->Get<Building>();
    const double fullHitPoints = castle->hitPoints;

    // The two waits follow the order of the fight: after 3 s the castle has already hit the
    // approaching attacker, and after 6 s the attacker has arrived and struck back.
    h.world.StepSeconds(3);
    EXPECT_EQ(castle->state, Corvalis::Scripts::Placeables::ThinkingPlaceable::States::Attacking);
    EXPECT_LT(attacker->hitPoints, attacker->MaxHitPoints());
    EXPECT_GT(RunStats::Get().projectilesFired.player, 0) << "the castle looses arrows";
    h.world.StepSeconds(3);
    EXPECT_LT(castle->hitPoints, fullHitPoints) << "a melee attacker reaches the castle's gate and strikes";
    // The wait ends when the attacker is gone or has left the manager's lists, and gives up after
    // 60 * 20 = 1200. Testing the reference first keeps IsRegistered from being called on a
    // destroyed unit.
    ASSERT_TRUE(h.StepUntil([&] { return !attacker || !attacker->IsRegistered(); }, 60 * 20));
    EXPECT_EQ(h.log.Errors(), 0);
    Engine::StoredSettings::Close();
}

}  // namespace
