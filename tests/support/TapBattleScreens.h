// A fixture for tests of the battle scene's screens: the tap battle loaded
// from content (its HUD is templates/ui/battle_hud.json), stored settings in
// a temporary data dir, the run's counters and the error count reset.
//
//   class MyScreen : public Testing::TapBattleScreens {};
//   TEST_F(MyScreen, ...) { LoadTapBattle(); ui.Click("HUD/Tabs/UpgradeTab"); ExpectNoErrors(); }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/UITestDriver.h"
#include "game/foundations/RunStats.h"
#include "game/managers/cards/CardManager.h"

namespace Testing {

class TapBattleScreens : public ::testing::Test {
protected:
    Harness h;
    Engine::UITestDriver ui{h.world};
    Engine::ContentDatabase* content = nullptr;

    void SetUp() override {
        Engine::StoredSettings::Open(h.dataDir.path());
        Corvalis::Scripts::ApplicationCore::RunStats::Reset();
        Engine::Log::ResetErrorCount();
        content = &Engine::ContentDatabase::Install(h.world);
    }
    void TearDown() override { Engine::StoredSettings::Close(); }

    // Loads the tap battle and steps until its set-up is done: the hand is built.
    void LoadTapBattle() {
        using Corvalis::Scripts::Managers::CardManager;
        std::string error;
        ASSERT_TRUE(h.world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single, &error)) << error;
        ASSERT_TRUE(
            h.StepUntil([] { return CardManager::Instance() && CardManager::Instance()->Cards().size() == 4; }, 120));
    }
    // Every error channel line counts, whatever level it is written at.
    void ExpectNoErrors() {
        EXPECT_EQ(Engine::Log::ErrorCount(), 0);
        for (const auto& line : h.log.Lines())
            if (line.text.find("Error") != std::string::npos) ADD_FAILURE() << line.text;
    }
};

}  // namespace Testing
