// The CPU opponent: its wave quota on per-card timers, and its deck load.
#include <gtest/gtest.h>

#include <vector>

#include "SpawnFixture.h"
#include "engine/core/Platform.h"
#include "game/data/CardDataSO.h"
#include "game/managers/cards/DeckLoader.h"

namespace {

using namespace Testing;

struct Quota {
    SpawnBattle s;
    std::vector<double> spawnTimes;  // game seconds of each opponent card use
    int reached = 0;

    // Both listeners capture this, so a Quota has to stay where it was built and must not be
    // copied or moved. The first one also checks the side and the position of each use, so every
    // test that spawns through a Quota covers them.
    explicit Quota(SpawnBattle::Options o) : s(o) {
        s.cpu->OnCardUsed.AddListener(nullptr, [this](const CardDataSO*, Engine::Vector3 at, Faction side, DeckType) {
            EXPECT_EQ(side, Faction::Opponent);
            EXPECT_GE(at.z, 4.0f) << "in the forbidden area";
            spawnTimes.push_back(Engine::Time::time());
        });
        s.cpu->OnMaxUnitsReached.AddListener(nullptr, [this] { ++reached; });
    }
};

SpawnBattle::Options Started(bool tutorialPassed, float cooldown) {
    SpawnBattle::Options o;
    o.tutorialPassed = tutorialPassed;
    o.autoStart = true;
    // Four cards of equal cooldown fire in the same frames.
    o.author = [cooldown](SpawnBattle& s) {
        // Every card gets the same cooldown, so a turn is four uses at once and the counts below
        // are multiples of four until the quota cuts a turn short.
        for (CardDataSO* card : s.decks->GetAllCards()) card->SpawnCooldown = cooldown;
    };
    return o;
}

TEST(CPUOpponent, SpawnsExactlyItsQuotaThenStopsAndGrowsItForTheNextWave) {
    // With a cooldown of 2 the turns fall at 2, 4 and 6 seconds: 4 uses, then 8, then only 2 of
    // the possible 4, because wave 1 allows 10.
    Quota q(Started(true, 2));
    q.s.b.h.world.StepSeconds(5.9);
    EXPECT_EQ(q.spawnTimes.size(), 8u) << "four cards, two turns";
    q.s.b.h.world.StepSeconds(0.2);
    EXPECT_EQ(q.spawnTimes.size(), 10u) << "the third turn stops at the quota, in the same frame";
    EXPECT_EQ(q.reached, 1);
    EXPECT_TRUE(q.s.cpu->HasMaxUnitsReached());
    EXPECT_FALSE(q.s.cpu->act);
    q.s.b.h.world.StepSeconds(10);
    EXPECT_EQ(q.spawnTimes.size(), 10u);

    q.s.cpu->StartActing();  // the next wave
    EXPECT_FALSE(q.s.cpu->HasMaxUnitsReached());
    const double start = Engine::Time::time();
    // Twenty units take five turns, about 10 seconds; the remaining time shows that the count
    // stays at 30.
    q.s.b.h.world.StepSeconds(30);
    EXPECT_EQ(q.spawnTimes.size(), 30u) << "wave 2 spawns 20";
    EXPECT_NEAR(q.spawnTimes[10] - start, 2, 0.05) << "every timer starts again from the beginning of its cooldown";
    EXPECT_EQ(q.reached, 2);
}

TEST(CPUOpponent, BeforeTheTutorialIsPassedEveryWaveHasFive) {
    // Four uses at 1 second and one at 2 fill the quota of five, and the rest of the 5 seconds
    // must add nothing. The second wave repeats this without growing.
    Quota q(Started(false, 1));
    q.s.b.h.world.StepSeconds(5);
    EXPECT_EQ(q.spawnTimes.size(), 5u);
    q.s.cpu->StartActing();
    q.s.b.h.world.StepSeconds(5);
    EXPECT_EQ(q.spawnTimes.size(), 10u);
}

TEST(CPUOpponent, ACastleFallingStopsItAndAClearedWaveAfterTheQuotaIsWon) {
    {
        Quota q(Started(true, 1));
        // One turn has been taken, so 4 of the 10 are out when the castle falls and the quota
        // can't be what stops the opponent.
        q.s.b.h.world.StepSeconds(1.1);
        q.s.b.playersCastle->SufferDamage(1e9);
        q.s.b.h.world.StepSeconds(5);
        EXPECT_EQ(q.spawnTimes.size(), 4u);
        EXPECT_FALSE(q.s.cpu->act);
    }
    {
        Quota q(Started(true, 1));
        int won = 0;
        q.s.b.manager->OnWaveFinished.AddListener(nullptr, [&] { ++won; });
        ASSERT_TRUE(q.s.b.StepUntil([&] { return q.reached == 1; }, 5));
        q.s.b.h.world.StepFrames(1);
        // The loop runs over a copy, so that changes to opponentUnits while its units die can't
        // disturb it.
        for (const auto& unit : std::vector(q.s.b.manager->opponentUnits)) unit->SufferDamage(1e9);
        ASSERT_TRUE(q.s.b.StepUntil([&] { return won == 1; }, 2));
        EXPECT_EQ(q.s.b.manager->GetCurrentWave(), 2);
        EXPECT_TRUE(q.s.b.manager->HasWaveCompleted());
    }
}

TEST(CPUOpponent, WithoutASpawnManagerNothingSpawnsOrCounts) {
    Quota q(Started(true, 1));
    Engine::World::Current().Destroy(q.s.spawn);
    // Turns at 1, 2 and 3 seconds: each of the four cards still tries and logs, but a failed try
    // isn't counted as a unit.
    q.s.b.h.world.StepSeconds(3.5);
    EXPECT_TRUE(q.spawnTimes.empty());
    EXPECT_EQ(q.s.cpu->CurrentUnitAmount(), 0);
    EXPECT_EQ(q.s.b.h.log.Count("SpawnManager is null"), 12) << "four cards, three turns";
}

TEST(CPUOpponent, ADeckLoaderDestroyedBeforeItsLoadCompletesCallsNoOne) {
    // The battle is left before the opponent's deck arrives.
    for (bool leave : {false, true}) {
        SCOPED_TRACE(leave);
        SpawnBattle s;
        auto* deck = s.content->LoadAsset<Corvalis::Scripts::Data::DeckData>("data/decks/opponent_deck.json");
        Engine::SceneObject* o = s.b.h.world.CreateObject("LateOpponent");
        auto* loader = o->AddComponent<Corvalis::Scripts::DeckLoader>();
        int heard = 0;
        loader->OnDeckLoaded.AddListener(o, [&] { ++heard; });
        loader->LoadDeck(deck);
        // No frame has run since LoadDeck, so the load is still pending when its loader goes away.
        if (leave) s.b.h.world.DestroyImmediate(o);
        s.b.h.world.StepFrames(120);
        // The run that stays is the control: it shows that 120 frames are enough for the load to
        // complete, so the silence of the other run means something.
        EXPECT_EQ(heard, leave ? 0 : 1);
    }
}

}  // namespace
