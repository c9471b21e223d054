// The match manager's per-frame loop: targets, seeking, blows, deaths.
#include <gtest/gtest.h>

#include "BattleFixture.h"

namespace {

using namespace Testing;

TEST(MatchLoop, TwoFightersFindEachOtherFightAtTheirIntervalAndTheLoserDies) {
    Battle b;
    b.fighterData->hitPoints = 100;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
    b.fighterData->hitPoints = 30;  // three blows of 10
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 4}, Faction::Opponent);
    ASSERT_TRUE(hero && foe);

    b.h.world.Step();
    EXPECT_EQ(hero->target.Get(), foe) << "the closest enemy, not the castle";
    EXPECT_EQ(foe->target.Get(), hero);
    EXPECT_EQ(hero->state, States::Seeking);

    ASSERT_TRUE(b.StepUntil([&] { return hero->state == States::Attacking; }, 5)) << "they walk into reach";
    EXPECT_LT(glm::distance(hero->transform().position(), foe->transform().position()), 1.5f + 0.01f);

    // Blows start every attackRatio seconds; each lands 0.25 s later.
    std::vector<double> hits;
    double last = foe->hitPoints;
    Engine::GameObject* foeObject = foe->gameObject();
    Engine::Ref<Unit> foeRef(foe);
    b.StepUntil([&] {
        if (foeRef && foeRef->hitPoints < last) {
            hits.push_back(Engine::Time::time());
            last = foeRef->hitPoints;
        }
        return foeRef && foeRef->state == States::Dead;
    }, 10);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_NEAR(hits[1] - hits[0], 1.0, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(hits[2] - hits[1], 1.0, 1.0 / 60 + 1e-6);
    EXPECT_EQ(foe->state, States::Dead);
    EXPECT_FALSE(foe->IsRegistered());
    EXPECT_TRUE(foe->IsDead());
    EXPECT_EQ(foeObject->tag, "Opponent");

    // Its attacker was told, went Idle and chose the next enemy in the next frame.
    EXPECT_EQ(hero->state, States::Idle);
    b.h.world.Step();
    EXPECT_EQ(hero->target.Get(), b.opponentsCastle);
    EXPECT_EQ(hero->state, States::Seeking);
    EXPECT_EQ(Corvalis::Scripts::ApplicationCore::RunStats::Get().died.opponent, 1);
}

}  // namespace
