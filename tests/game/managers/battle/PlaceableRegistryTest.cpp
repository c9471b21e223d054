// The match manager's registry: one entry per list, one way on and off the
// field, and a walk that deaths during it cannot derail.
#include <gtest/gtest.h>

#include "BattleFixture.h"
#include "game/managers/battle/PlaceableRegistry.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::Managers::PlaceableRegistry;
using DieListener = Placeable::DieEvent::Listener;
using FightListener = ThinkingPlaceable::PlaceableEvent::Listener;

// What the match manager hears of `p`; no one else listens before the first frame.
struct Hooks {
    bool death, castleFall;
    size_t onDie, blow, shot;  // listeners of each event
    bool operator==(const Hooks&) const = default;
};
Hooks HooksOn(const ThinkingPlaceable& p, GameplayManager* m) {
    return {p.OnDie.Contains(DieListener::Bind<&GameplayManager::OnPlaceableDead>(m)),
            p.OnDie.Contains(DieListener::Bind<&GameplayManager::OnCastleDead>(m)), p.OnDie.Count(),
            p.OnDealDamage.Count(), p.OnProjectileFired.Count()};
}

TEST(Registry, AFighterSetUpTwiceIsOnTheFieldOnceWithOneBarAndOneSetOfListeners) {
    Battle b;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
    ASSERT_TRUE(hero);
    const size_t bars = b.ui->healthBars.size();
    b.manager->SetupPlaceable(hero->gameObject(), b.fighterData, Faction::Player, DeckType::Active, b.fighterCard);
    EXPECT_TRUE(b.h.log.Contains("is already on the field"));
    EXPECT_EQ(b.manager->allThinkingPlaceables.size(), 3u);
    EXPECT_EQ(b.manager->allPlayers.size(), 2u);
    EXPECT_EQ(b.manager->playerUnits.size(), 1u);
    EXPECT_EQ(b.ui->healthBars.size(), bars);
    EXPECT_EQ(HooksOn(*hero, b.manager), (Hooks{true, false, 1, 1, 1}));
    EXPECT_EQ(HooksOn(*b.opponentsCastle, b.manager), (Hooks{true, true, 2, 1, 1})) << "a castle's fall is heard too";
}

TEST(Registry, ADeathTakesAFighterOffEveryListWithItsListenersAndBar) {
    Battle b;
    Unit* hero = b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
    ASSERT_TRUE(hero && hero->healthBar);
    Engine::Ref<HealthBar> bar(hero->healthBar.Get());
    hero->SufferDamage(1e9);
    EXPECT_FALSE(hero->IsRegistered());
    EXPECT_TRUE(b.manager->playerUnits.empty());
    EXPECT_EQ(b.manager->allPlayers.size(), 1u) << "its castle";
    EXPECT_EQ(HooksOn(*hero, b.manager), (Hooks{false, false, 0, 0, 0}));
    EXPECT_FALSE(hero->healthBar);
    b.h.world.Step();
    EXPECT_FALSE(bar) << "destroyed";
}

// A placeable whose turn in the walk fells others, as an area blow does.
class Feller final : public Engine::Behaviour<Feller, ThinkingPlaceable> {};

TEST(Registry, AWalkVisitsEveryoneLeftOnceWhateverDiesDuringIt) {
    Battle b;
    PlaceableRegistry registry(*b.manager);
    std::vector<ThinkingPlaceable*> all;
    for (int i = 0; i < 6; ++i) {
        auto* f = b.h.world.CreateObject("F" + std::to_string(i))->AddComponent<Feller>();
        f->faction = i % 2 ? Faction::Opponent : Faction::Player;
        ASSERT_TRUE(registry.Add(*f));
        all.push_back(f);
    }
    // At F1: F1 itself, F0 (behind) and F3 (ahead) leave; a nested walk at F4 removes F5.
    std::vector<ThinkingPlaceable*> visited, nested;
    registry.Walk([&](ThinkingPlaceable& p) {
        visited.push_back(&p);
        if (&p == all[1]) {
            registry.Remove(*all[1]);
            registry.Remove(*all[0]);
            registry.Remove(*all[3]);
        }
        if (&p == all[4])
            registry.Walk([&](ThinkingPlaceable& q) {
                nested.push_back(&q);
                if (&q == all[5]) registry.Remove(q);
            });
    });
    EXPECT_EQ(visited, (std::vector<ThinkingPlaceable*>{all[0], all[1], all[2], all[4]}));
    EXPECT_EQ(nested, (std::vector<ThinkingPlaceable*>{all[2], all[4], all[5]}));
    EXPECT_EQ(registry.All(), (PlaceableRegistry::PlaceableList{all[2], all[4]}));
    EXPECT_EQ(registry.AllPlayers(), (PlaceableRegistry::PlaceableList{all[2], all[4]}));
    EXPECT_TRUE(registry.AllOpponents().empty());
    EXPECT_TRUE(registry.OpponentUnits().empty());
}

TEST(Registry, AMissIsNewOnlyAfterItsListChanged) {
    Battle b;
    PlaceableRegistry registry(*b.manager);
    auto* seeker = b.h.world.CreateObject("Seeker")->AddComponent<Feller>();
    auto* other = b.h.world.CreateObject("Other")->AddComponent<Feller>();
    other->faction = Faction::Opponent;
    const auto* foes = &registry.AllOpponents();
    EXPECT_TRUE(registry.IsNewMiss(*seeker, foes));
    EXPECT_FALSE(registry.IsNewMiss(*seeker, foes));
    registry.Add(*seeker);  // its own side changed, not the list it looks in
    EXPECT_FALSE(registry.IsNewMiss(*seeker, foes));
    registry.Add(*other);
    registry.Remove(*other);
    EXPECT_TRUE(registry.IsNewMiss(*seeker, foes));
    EXPECT_FALSE(registry.IsNewMiss(*seeker, foes));
}

// The run's count of fighters on the field (the report's peak) comes back
// down when a battle is left with fighters standing, or when a cleared
// field drops an entry whose object was destroyed without a death.
TEST(Registry, TheLiveCountFallsWithFightersThatLeaveWithTheirBattle) {
    using Corvalis::Scripts::ApplicationCore::RunStats;
    {
        Battle b;
        ASSERT_EQ(RunStats::Get().livePlaceables, 2) << "the castles";
        b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
        Unit* gone = b.Spawn(b.fighterCard, {2, 0, -4}, Faction::Player);
        b.Spawn(b.fighterCard, {0, 0, 8}, Faction::Opponent);
        EXPECT_EQ(RunStats::Get().livePlaceables, 5);
        b.h.world.Destroy(gone->gameObject());
        b.h.world.Step();
        b.manager->RemoveAllUnits();
        EXPECT_EQ(RunStats::Get().livePlaceables, 0);
        b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
        b.Spawn(b.fighterCard, {0, 0, 8}, Faction::Opponent);
        EXPECT_EQ(RunStats::Get().livePlaceables, 2);
    }
    EXPECT_EQ(RunStats::Get().livePlaceables, 0) << "the battle took its fighters with it";
    EXPECT_EQ(RunStats::Get().peakPlaceables, 5);
}

}  // namespace
