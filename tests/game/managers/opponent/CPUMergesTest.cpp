// The CPU opponent's merges on the match manager's merge tick.
#include <gtest/gtest.h>

#include "SpawnFixture.h"
#include "game/data/GameplayDataSO.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::ApplicationCore::RunStats;

struct Merges {
    SpawnBattle s;
    // A reference into s, so s must stay declared before it.
    Battle& b = s.b;
    Merges() {
        b.settings->SetMergeTime(0.5f);
        b.h.world.Step();
    }
};

TEST(CPUMerges, OnTheTickAnOpponentUnitMergesIntoAnEqualOneNearbyAndPaysLikeAKill) {
    Merges m;
    Unit* a = m.b.Spawn(m.b.fighterCard, {0, 0, 8}, Faction::Opponent);
    Unit* b = m.b.Spawn(m.b.fighterCard, {1, 0, 8}, Faction::Opponent);
    const int64_t gold = m.s.wallet->Gold();
    // Just past the first 0.5 second tick and well before the second, so one merge at most can
    // have happened.
    m.b.h.world.StepSeconds(0.55);
    ASSERT_EQ(RunStats::Get().merges.opponent, 1);
    // Either unit may be the one that stays; the test finds it by its merged flag instead of
    // assuming an order.
    Unit* merged = a->IsMerged() ? a : b;
    Unit* gone = merged == a ? b : a;
    EXPECT_TRUE(merged->IsMerged());
    EXPECT_DOUBLE_EQ(merged->hitPoints, 2 * merged->MaxHitPoints());
    EXPECT_FALSE(gone->gameObject()->activeFlag());
    EXPECT_FALSE(gone->IsRegistered());
    EXPECT_EQ(m.b.manager->opponentUnits.size(), 1u);
    EXPECT_EQ(m.s.wallet->Gold(), gold + m.s.unitStats->CalculateGoldDrop(1)) << "the unit merged away pays its reward";
    m.b.h.world.StepSeconds(2);
    EXPECT_EQ(RunStats::Get().merges.opponent, 1) << "a lone merged unit has no partner";
}

TEST(CPUMerges, WithoutAnEqualUnitNearbyTheTickChangesNothing) {
    Merges m;
    m.b.Spawn(m.b.fighterCard, {-6, 0, 8}, Faction::Opponent);
    // Two ticks pass with a single unit on the field, before there is any possible partner.
    m.b.h.world.StepSeconds(1.1);
    m.b.Spawn(m.b.archerCard, {-5, 0, 8}, Faction::Opponent);  // another card, close by
    m.b.Spawn(m.b.fighterCard, {6, 0, 8}, Faction::Opponent);  // the same card, far away
    // About four more ticks. The archer stands 1 away, the distance at which the equal fighters of
    // the first test merge, while the second fighter is 12 away.
    m.b.h.world.StepSeconds(2.1);
    EXPECT_EQ(RunStats::Get().merges.opponent, 0);
    EXPECT_EQ(m.b.manager->opponentUnits.size(), 3u);
}

TEST(CPUMerges, ATickWithoutAMatchManagerSaysSo) {
    Merges m;
    Engine::World::Current().Destroy(m.b.managerObject);
    m.b.h.world.Step();
    // The tick is called by hand, since the manager that would raise it is gone.
    m.s.cpu->OnMergeUnit();
    EXPECT_TRUE(m.b.h.log.Contains("Couldn't merge CPU Unit, gameplay manager is null"));
}

}  // namespace
