// The built-in player never stays on a screen put over the battle: whatever
// opened it (its own visit, a stray press), it goes back, and a match lost
// meanwhile still reaches the defeat screen's retry.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Harness.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Building.h"
#include "game/ui/GlobalCanvasController.h"
#include "player/Play.h"

namespace {

using namespace Corvalis::Scripts;
using CanvasType = UI::GameplayPanels::CanvasType;

// What the watcher saw, kept by the test (the played world ends with the run).
struct Seen {
    double openedAt = -1;
    double backAt = -1;  // game seconds at which the battle canvas was shown again
};

// At `openAt` game seconds shows `canvas` over the battle (with `felled`,
// bringing the player's castle down in the same frame, as a lost match
// would); then notes when the battle canvas is back.
class OpensAScreen final : public Engine::Behaviour<OpensAScreen> {
public:
    double openAt = 0;
    CanvasType canvas = CanvasType::Upgrade;
    bool felled = false;
    Seen* seen = nullptr;

protected:
    void Update() override {
        auto* canvases = UI::GlobalCanvasController::Instance();
        if (!canvases || !Managers::GameplayManager::Instance()) return;
        const double now = Engine::Time::time();
        if (seen->openedAt < 0 && now >= openAt) {
            canvases->ShowCanvas(canvas);
            seen->openedAt = now;
            if (felled) {
                std::vector<Placeables::Building*> buildings;
                Engine::World::Current().FindAll(buildings);
                for (auto* building : buildings)
                    if (building->faction == Placeables::Placeable::Faction::Player) building->SufferDamage(1e12);
            }
        } else if (seen->openedAt >= 0 && seen->backAt < 0 && canvases->GetCurrentCanvas() == CanvasType::Gameplay) {
            seen->backAt = now;
        }
    }
};

struct Case {
    const char* name;
    CanvasType canvas;
    bool felled;
};

class AutoplayScreens : public ::testing::TestWithParam<Case> {};

TEST_P(AutoplayScreens, TheAutoplayerGoesBackToTheBattleAndPlaysOn) {
    const Case& c = GetParam();
    Testing::TempDir data;
    Engine::StoredSettings::Open(data.path());
    Utils::PrefsCenter::SetTutorialPassed(true);
    Engine::StoredSettings::Close();

    Player::Options options;
    options.headless = true;
    options.autoplay = true;
    options.scene = "G_Ice_Castle";
    options.seconds = 30.0;
    options.seed = 11;
    options.dataDir = data.str();
    options.reportFile = (data.path() / "report.json").string();
    Seen seen;
    Player::PlayHooks hooks;
    hooks.afterBoot = [&](Engine::World& world) {
        Engine::SceneObject* o = world.CreateObject("OpensAScreen");
        world.KeepAcrossScenes(o);
        auto* watcher = o->AddComponent<OpensAScreen>();
        watcher->canvas = c.canvas;
        watcher->felled = c.felled;
        watcher->openAt = Engine::Time::time() + 8;
        watcher->seen = &seen;
    };
    ASSERT_EQ(Player::Play(options, hooks), 0);
    ASSERT_GE(seen.openedAt, 0) << "the screen was put over the battle";
    EXPECT_GE(seen.backAt, seen.openedAt) << "the autoplayer went back to the battle";
    EXPECT_LT(seen.backAt - seen.openedAt, 5) << "within a few decisions";
    std::ifstream in(options.reportFile);
    const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(report.is_object());
    EXPECT_EQ(report["errorsLogged"], 0);
    if (c.felled) {
        EXPECT_EQ(report["matches"]["lost"], 1);
        EXPECT_EQ(report["scenes"].size(), 4u) << "the retry played the battle again: " << report["scenes"].dump();
    }
    EXPECT_GT(report["spawned"]["player"]["tap"].get<int>(), 5) << "and it tapped the field again";
}

INSTANTIATE_TEST_SUITE_P(Screens, AutoplayScreens,
                         ::testing::Values(Case{"UpgradeOverTheBattle", CanvasType::Upgrade, false},
                                           Case{"DebugOverTheBattle", CanvasType::Debug, false},
                                           Case{"UpgradeOverALostMatch", CanvasType::Upgrade, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
