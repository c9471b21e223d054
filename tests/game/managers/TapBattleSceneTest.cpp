// The authored tap battle, loaded from content: scripted presses through the
// camera place warriors and pay mana, the opponent sends its waves.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/RunStats.h"
#include "game/cards/ActiveCard.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/opponent/CPUOpponentManager.h"

namespace {

using Corvalis::Scripts::CPUOpponentManager;
using Corvalis::Scripts::ApplicationCore::RunStats;
using Corvalis::Scripts::Managers::CardManager;
using Corvalis::Scripts::Managers::GameplayManager;
using Corvalis::Scripts::Managers::ManaManager;

Engine::Vector2 ScreenPointOf(const Engine::Vector3& ground) {
    const Engine::Vector3 s = Engine::Camera::main()->ScreenPointOf(ground);
    return {s.x, s.y};
}

TEST(TapBattleScene, PressesPlaceWarriorsForManaAndTheOpponentSendsItsWaves) {
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    RunStats::Reset();
    Engine::Log::ResetErrorCount();
    Engine::ContentDatabase::Install(h.world);
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single, &error)) << error;
    ASSERT_TRUE(
        h.StepUntil([] { return CardManager::Instance() && CardManager::Instance()->Cards().size() == 4; }, 120))
        << "the hand is built once the deck has arrived";
    const double setUpAt = Engine::Time::time();

    auto& input = Engine::InputSystem::Get();
    input.Tap(ScreenPointOf({0, 0, -8}));   // the placement area: one warrior, one mana
    input.Tap(ScreenPointOf({0, 0, 8}));    // the forbidden area: a flash, nothing placed
    input.Tap(ScreenPointOf({3, 0, -10}));  // too little mana left: refused
    h.world.StepFrames(6);
    const RunStats& stats = RunStats::Get();
    EXPECT_EQ(stats.spawnedPlayerTap, 1);
    EXPECT_EQ(stats.tapsAccepted, 1);
    EXPECT_EQ(stats.tapsRefused, 2);
    EXPECT_DOUBLE_EQ(stats.manaSpent, 1.0);
    EXPECT_LT(ManaManager::Instance()->CurrentManaAmount(), 0.2f);

    // The warrior's idle timer started at set-up; its hand card's fill runs
    // down with each of its waits (7 s), filling again as the next begins.
    const auto* warrior = CardManager::Instance()->Cards()[0].Get();
    h.world.StepSeconds(10.5 - Engine::Time::time() + setUpAt);
    EXPECT_NEAR(warrior->mainImageCooldown->fillAmount, 0.5f, 0.05f);

    h.world.StepSeconds(90);
    EXPECT_GT(stats.spawnedPlayerIdle, 0) << "the warrior's idle timer";
    EXPECT_GE(stats.spawnedOpponent, 5) << "the first wave's quota before the tutorial is passed";
    EXPECT_GT(stats.died.opponent, 0);
    const GameplayManager* match = GameplayManager::Instance();
    ASSERT_TRUE(match);
    EXPECT_EQ(match->allThinkingPlaceables.size(), match->allPlayers.size() + match->allOpponents.size());
    for (const auto& line : h.log.Lines())
        if (line.level == Engine::LogLevel::Error) ADD_FAILURE() << line.text;
    Engine::StoredSettings::Close();
}

}  // namespace
