// The match manager's spawn effect: every placeable a card puts on the field
// gets a puff from the pool where it stands.
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "engine/render/ParticleSystem.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::ParticlePool;

TEST(AppearEffect, ACardUsePlaysThePoolWhereEachOfItsPlaceablesStands) {
    Battle b;
    auto puffRoot = std::make_unique<Engine::SceneObject>("Puff");
    puffRoot->AddComponent<Engine::ParticleSystem>()->bursts = {{0, 8}};
    Engine::Template puff("templates/test/puff.json", std::move(puffRoot));
    Engine::SceneObject* poolObject = b.h.world.CreateObject("AppearEffects");
    // The object stays inactive until the prefab and amount are set, because the pool makes its
    // copies from them when it is activated.
    poolObject->SetActiveFlag(false);
    auto* pool = poolObject->AddComponent<ParticlePool>();
    pool->effectPrefab = &puff;
    pool->amount = 3;
    poolObject->SetActiveFlag(true);
    Corvalis::Scripts::Managers::GameplayManagerAuthoring::AuthorEffects(*b.manager, pool, nullptr);

    CardDataSO* pair = b.NewCard(b.fighterData, 1);
    pair->PlaceablesData = {b.fighterData, b.fighterData};
    // The offsets are added to the point of use: 5 + 1 = 6 and 5 - 1 = 4 on x, the two positions
    // expected below.
    pair->RelativeOffsets = {{1, 0, 0}, {-1, 0, 0}};
    b.manager->UseCard(pair, {5, 0, 5}, Faction::Player, DeckType::Active);

    // The index starts at 0 and moves on before each play, so two placeables use copies 1 and 2
    // and leave copy 0 unused.
    EXPECT_EQ(pool->currentSystem, 2);
    EXPECT_EQ(pool->pool[1]->transform().position(), Engine::Vector3(6, 0, 5));
    EXPECT_EQ(pool->pool[2]->transform().position(), Engine::Vector3(4, 0, 5));
    EXPECT_TRUE(pool->pool[1]->isPlaying());
    EXPECT_TRUE(pool->pool[2]->isPlaying());
    // The null passed as the last argument of AuthorEffects is what the manager holds here.
    EXPECT_EQ(b.manager->WaveVFX(), nullptr);
}

}  // namespace
