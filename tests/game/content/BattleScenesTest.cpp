// Every battle the player can reach carries its effects: the puff under each
// placeable a card puts down and the wave effect the upgrade screen plays on a
// purchase. A battle that forgets them still plays, silently without either,
// so only a look at the content itself catches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Harness.h"
#include "ManagerAuthoring.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"

namespace {

namespace fs = std::filesystem;
using Corvalis::Scripts::Managers::GameplayManager;
using Corvalis::Scripts::Managers::GameplayManagerAuthoring;

GameplayManager* MatchManagerOf(const Engine::Scene& scene) {
    for (const auto& root : scene.roots())
        if (auto* m = root->GetInChildren<GameplayManager>(true)) return m;
    return nullptr;
}

TEST(BattleScenes, EveryPlayedBattleAuthorsTheAppearPuffAndTheWaveEffect) {
    Testing::Harness h;
    Engine::ContentDatabase& db = Engine::ContentDatabase::Install(h.world);
    std::vector<std::string> battles;
    for (const auto& entry : fs::directory_iterator(Engine::ContentDatabase::DefaultRoot() / "scenes")) {
        const std::string name = entry.path().stem().string();
        Engine::Scene scene(name);
        std::string error;
        ASSERT_TRUE(db.BuildScene(name, scene, error)) << error;
        const GameplayManager* match = MatchManagerOf(scene);
        // Test fields and benches without a hand or screens say so; everything else is a battle a player meets.
        if (!match || !GameplayManagerAuthoring::IsFullBattle(*match)) continue;
        battles.push_back(name);
        SCOPED_TRACE(name);

        const Corvalis::Scripts::ParticlePool* appear = GameplayManagerAuthoring::AppearEffectPool(*match);
        ASSERT_NE(appear, nullptr) << "_appearEffectPool is not authored";
        ASSERT_NE(appear->effectPrefab, nullptr) << "the appear pool has no effect to copy";
        EXPECT_NE(appear->effectPrefab->root().Get<Engine::ParticleSystem>(), nullptr);
        EXPECT_GE(appear->amount, 1);

        const Corvalis::Scripts::Controllers::ParticleController* wave = match->WaveVFX();
        ASSERT_NE(wave, nullptr) << "_waveVFX is not authored";
        EXPECT_NE(wave->gameObject()->Get<Engine::ParticleSystem>(), nullptr) << "the wave effect has no particles";
    }
    // The shipped battles, so a renamed or dropped flag cannot empty the check.
    for (const char* shipped : {"Tutorial", "G_Ice_Castle", "G_Main_Castle", "G_Stone_Castle"})
        EXPECT_NE(std::find(battles.begin(), battles.end(), shipped), battles.end()) << shipped;
    EXPECT_EQ(h.log.Errors(), 0);
}

}  // namespace
