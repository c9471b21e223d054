// The spawn manager: taps that place a random unlocked card, idle timers per
// card, random points of the two areas.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "SpawnFixture.h"
#include "engine/core/Random.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/PrefsCenter.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::ApplicationCore::RunStats;
using Corvalis::Scripts::Utils::CorvalisExtensions;
using Corvalis::Scripts::Utils::PrefsCenter;

// Every card use the spawn manager sends out.
struct Use {
    int cardId;
    Engine::Vector3 at;
    Faction side;
    DeckType deck;
};
// The lambda keeps a reference to out, so the vector has to stay alive for as long as the event
// may still be raised. The card is reduced to its id, which lets a test compare plain numbers.
std::vector<Use>& Listen(SpawnManager& spawn, std::vector<Use>& out) {
    spawn.OnCardUsed.AddListener(nullptr, [&out](const CardDataSO* c, Engine::Vector3 at, Faction f, DeckType d) {
        out.push_back({c->CardID, at, f, d});
    });
    return out;
}

TEST(SpawnTaps, ATapPlacesAnActiveUnitOneUnitFurtherAlongZAndPaysOneMana) {
    SpawnBattle s;
    std::vector<Use> uses;
    Listen(*s.spawn, uses);
    // With the fill speed at 0 no mana flows back, so the amount read after the tap shows the
    // payment alone: 2.5 - 1 = 1.5.
    ManaManagerAuthoring::SetFillSpeed(*s.mana, 0);
    ManaManagerAuthoring::SetCurrent(*s.mana, 2.5f);
    s.TapAt({3, 0, -6});
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].cardId, 1) << "on a fresh install only the warrior is unlocked";
    EXPECT_NEAR(uses[0].at.x, 3, 0.05f);
    EXPECT_NEAR(uses[0].at.z, -5, 0.05f);
    EXPECT_EQ(uses[0].side, Faction::Player);
    EXPECT_EQ(uses[0].deck, DeckType::Active);
    EXPECT_FLOAT_EQ(s.mana->CurrentManaAmount(), 1.5f);
    // A record in uses proves only that the event was raised; this shows that the unit also
    // reached the match manager's list.
    ASSERT_EQ(s.b.manager->playerUnits.size(), 1u) << "the match manager placed it";
    EXPECT_EQ(RunStats::Get().spawnedPlayerTap, 1);
    EXPECT_DOUBLE_EQ(RunStats::Get().manaSpent, 1.0);
    EXPECT_EQ(RunStats::Get().tapsAccepted, 1);
}

TEST(SpawnTaps, TooLittleManaOrTheForbiddenAreaPlaceNothingAndCountAsRefused) {
    SpawnBattle s;
    ManaManagerAuthoring::SetFillSpeed(*s.mana, 0);
    // Half a mana is less than the one mana a tap costs, so this tap is refused although its point
    // is an allowed one.
    ManaManagerAuthoring::SetCurrent(*s.mana, 0.5f);
    s.TapAt({0, 0, -6});
    // With 5 mana the cost is no obstacle, so the second refusal comes from the place alone: z 9
    // lies within the forbidden area, which spans z 4 to 14. This also overwrites the first
    // amount, so the mana check below speaks for the second tap.
    ManaManagerAuthoring::SetCurrent(*s.mana, 5);
    s.TapAt({0, 0, 9});
    EXPECT_TRUE(s.b.manager->playerUnits.empty());
    EXPECT_FLOAT_EQ(s.mana->CurrentManaAmount(), 5);
    EXPECT_EQ(RunStats::Get().tapsRefused, 2);
    EXPECT_EQ(RunStats::Get().spawnedPlayerTap, 0);
}

TEST(SpawnTaps, NothingIsPlacedOrPaidWhileDraggingOrWithNoUnlockedCard) {
    SpawnBattle s;
    std::vector<Use> uses;
    Listen(*s.spawn, uses);
    ManaManagerAuthoring::SetFillSpeed(*s.mana, 0);
    ManaManagerAuthoring::SetCurrent(*s.mana, 3);
    // The hit is handed straight to PlacePlayerUnit, at a depth where an ordinary tap does place a
    // unit. That leaves the drag flag, and then the missing cards, as the only reason for nothing
    // to happen.
    Engine::RayHit hit;
    hit.point = {0, 0, -6};
    s.b.manager->SetIsDragging(true);
    s.spawn->PlacePlayerUnit(hit);
    // The flag has to be cleared before the second call, or that call would be stopped by the drag
    // again and say nothing about locked cards.
    s.b.manager->SetIsDragging(false);
    // The flags are changed on the card data itself after the hand was built, so this also shows
    // that the unlock state is looked at when a unit is placed.
    for (CardDataSO* card : s.decks->GetAllCards()) card->Unlocked = false;
    s.spawn->PlacePlayerUnit(hit);
    EXPECT_TRUE(uses.empty());
    EXPECT_FLOAT_EQ(s.mana->CurrentManaAmount(), 3);
}

TEST(SpawnTaps, ARandomCardIsOnlyEverAnUnlockedOne) {
    SpawnBattle::Options o;
    o.author = [](SpawnBattle&) { PrefsCenter::SetMageUnlocked(true); };  // warrior and mage; archer and cavalry locked
    SpawnBattle s(o);
    // The seed makes the draws repeat from run to run. Two cards sharing 200 draws evenly get
    // about 100 each with a standard deviation of about 7, so the lower bound of 70 is far from
    // chance and still catches a lopsided choice.
    CorvalisExtensions::Seed(7);
    std::multiset<int> picked;
    for (int i = 0; i < 200; ++i) picked.insert(s.cards->GetRandomActiveCard()->GetCardDataSO()->CardID);
    // Ids 2 and 4 are the archer and the cavalry, the two cards that are still locked here.
    EXPECT_EQ(picked.count(2) + picked.count(4), 0u);
    EXPECT_GT(picked.count(1), 70u) << "a fair share each";
    EXPECT_GT(picked.count(3), 70u);

    std::vector<Use> uses;
    Listen(*s.spawn, uses);
    for (int i = 0; i < 6; ++i) {
        // Mana is topped up before each tap so that none of the six is refused for its price; a
        // refused tap would leave fewer than six records to check.
        ManaManagerAuthoring::SetCurrent(*s.mana, 5);
        s.TapAt({static_cast<float>(i) - 3, 0, -8});
    }
    ASSERT_EQ(uses.size(), 6u);
    for (const Use& u : uses) EXPECT_TRUE(u.cardId == 1 || u.cardId == 3) << u.cardId;
}

TEST(SpawnAreas, RandomPointsLieInsideTheirAreaAtItsHeight) {
    SpawnBattle s;
    // The points are drawn from Engine::Random, whereas the card draw above is seeded through
    // CorvalisExtensions; seeding one is no substitute for seeding the other.
    Engine::Random::Seed(3);
    // The extremes start far outside both areas and the wrong way round, so the first point
    // replaces all four.
    float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
    for (int i = 0; i < 500; ++i) {
        const Engine::Vector3 p = s.spawn->GetRandomPosInPlacementArea();
        EXPECT_EQ(p.y, 0.0f);
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), minZ = std::min(minZ, p.z), maxZ = std::max(maxZ, p.z);
        const Engine::Vector3 f = s.spawn->GetRandomPosInForbiddenArea();
        // Forbidden points are checked one by one, while placement points are gathered into
        // extremes, because those are also needed to show how far the points spread.
        EXPECT_GE(f.z, 4.0f);
        EXPECT_LE(f.z, 14.0f);
    }
    EXPECT_GE(minX, -10.0f);
    EXPECT_LE(maxX, 10.0f);
    EXPECT_GE(minZ, -14.0f);
    EXPECT_LE(maxZ, 2.0f);
    // If points are spread evenly over the 20 units of width, each has a 5% chance of landing in
    // the outermost unit. Missing it 500 times in a row is practically impossible, so a failure
    // means that the range is too narrow.
    EXPECT_LT(minX, -9.0f) << "the whole width is used";
    EXPECT_GT(maxZ, 1.0f) << "the whole depth is used";
    EXPECT_TRUE(s.placementArea->Get<Engine::BoxCollider>()->isTrigger)
        << "the areas are volumes nothing bumps into";
}

TEST(SpawnAreas, WithoutTheirVolumesEveryPointIsTheOriginAndTheSceneIsReported) {
    SpawnBattle::Options o;
    o.areas = false;
    SpawnBattle s(o);
    // The fallback is exactly the origin, so an exact comparison is right here, with no tolerance.
    EXPECT_EQ(s.spawn->GetRandomPosInPlacementArea(), Engine::Vector3(0, 0, 0));
    EXPECT_EQ(s.spawn->GetRandomPosInForbiddenArea(), Engine::Vector3(0, 0, 0));
    EXPECT_TRUE(s.b.h.log.Contains("no area volume tagged \"PlacementArea\""));
    EXPECT_TRUE(s.b.h.log.Contains("no area volume tagged \"ForbiddenArea\""));
}

TEST(IdleTimers, OnlyUnlockedCardsWithAnIdleLevelGetATimerAndTheOthersAreNamed) {
    SpawnBattle::Options o;
    o.author = [](SpawnBattle&) {
        PrefsCenter::SetArcherUnlocked(true);
        PrefsCenter::SetArcherIdleLevel(0);
        PrefsCenter::SetMageUnlocked(true);
    };
    SpawnBattle s(o);
    // The warrior needs nothing authored: it is unlocked with an idle level above 0 on a fresh
    // install.
    EXPECT_TRUE(s.spawn->HasSpawnRoutine(1));
    EXPECT_FALSE(s.spawn->HasSpawnRoutine(2)) << "idle level 0";
    EXPECT_TRUE(s.spawn->HasSpawnRoutine(3));
    EXPECT_FALSE(s.spawn->HasSpawnRoutine(4)) << "locked";
    EXPECT_TRUE(s.b.h.log.Contains("Archer has idle level 0 and is not added to spawn routine"));
    // The message quotes the idle level for a locked card too, so here it reads 1 although the
    // lock is what keeps the cavalry out.
    EXPECT_TRUE(s.b.h.log.Contains("Cavalry has idle level 1 and is not added to spawn routine"));
    EXPECT_TRUE(s.b.h.log.Contains("Coroutines has been started"));

    // The battle has already started the timers once. The second call must replace them, since
    // added timers would make the warrior and the mage spawn twice per cooldown.
    s.spawn->StartIdleSpawn();
    EXPECT_EQ(s.spawn->SpawnRoutineCount(), 2u) << "running it again leaves one timer per card";
    EXPECT_EQ(s.b.h.log.Count("Cavalry has idle level 1"), 2) << "one warning each time it runs";
}

TEST(IdleTimers, ACardSpawnsIdleUnitsEveryCooldownOfGameTimeNeverAtOnce) {
    // The second pass shows that the wait follows scaled time: at 2.5 the same 7 game seconds take
    // only 2.8 unscaled ones.
    for (float scale : {1.0f, 2.5f}) {
        SCOPED_TRACE(scale);
        SpawnBattle s;
        std::vector<Use> uses;
        Listen(*s.spawn, uses);
        int waits = 0;
        // This listener is added once the battle is already set up, so it counts only the waits
        // announced from here on: three spawns, three announcements.
        s.spawn->OnCardIdleSpawnInitialized.AddListener(nullptr, [&](const CardDataSO*) { ++waits; });
        Engine::Time::timeScale = scale;
        const double start = Engine::Time::time();
        const float cooldown = s.decks->GetAllCards()[0]->SpawnCooldown;  // the warrior's, 7 s
        // Twice the cooldown is just an upper limit that ends the loop if no unit ever comes; the
        // exact moment is checked on the next line.
        ASSERT_TRUE(s.b.StepUntil([&] { return !uses.empty(); }, 2 * cooldown));
        EXPECT_NEAR(Engine::Time::time() - start, cooldown, 0.05)
            << "one cooldown of game time after the timer started";
        EXPECT_EQ(uses[0].deck, DeckType::Idle);
        EXPECT_EQ(uses[0].side, Faction::Player);
        EXPECT_GE(uses[0].at.z, -14.0f);
        EXPECT_LE(uses[0].at.z, 2.0f);
        // Starting from the first spawn at about 7 s, two more cooldowns bring spawns at about 14
        // s and 21 s, which makes three in all at either time scale.
        s.b.h.world.StepSeconds(2 * cooldown);
        EXPECT_EQ(uses.size(), 3u);
        EXPECT_EQ(waits, 3) << "each spawn is followed by the announcement of the next wait";
        EXPECT_EQ(RunStats::Get().spawnedPlayerIdle, 3);
        // The time scale is a static that does not belong to the battle, so it is put back by hand
        // before the next pass builds its own.
        Engine::Time::timeScale = 1;
    }
}

TEST(IdleTimers, AWonWaveStopsThemAndANewWaveStartsThemFromZero) {
    SpawnBattle s;
    std::vector<Use> uses;
    Listen(*s.spawn, uses);
    // Five of the warrior's seven seconds have passed when the wave is won. A timer that was
    // merely left running would spawn two seconds into the break, well within the ten waited
    // below.
    s.b.h.world.StepSeconds(5);
    s.b.manager->WaveComplete();
    EXPECT_EQ(s.spawn->SpawnRoutineCount(), 0u);
    s.b.h.world.StepSeconds(10);
    EXPECT_TRUE(uses.empty()) << "the progress of a cooldown is lost across a wave break";
    s.b.manager->NextWave();
    // The two steps bracket the full cooldown: nothing at 6.9 s, one unit by 7.1 s. A timer that
    // resumed with its old progress would already have fired after 2 s.
    s.b.h.world.StepSeconds(6.9);
    EXPECT_TRUE(uses.empty());
    s.b.h.world.StepSeconds(0.2);
    EXPECT_EQ(uses.size(), 1u);
}

TEST(IdleTimers, WhenTheMatchEndsDuringAWaitThatCardSpawnsOnceMoreThenStops) {
    SpawnBattle s;
    std::vector<Use> uses;
    Listen(*s.spawn, uses);
    s.b.h.world.StepSeconds(3);
    // The player's castle falls 3 s into the first wait, which ends the match while the timer is
    // still counting.
    s.b.playersCastle->SufferDamage(1e9);
    // Twenty more seconds reach 23 s, enough for spawns at 7, 14 and 21 s if the timer went on.
    // One record means that the running wait ended in a spawn and no other followed.
    s.b.h.world.StepSeconds(20);
    EXPECT_EQ(uses.size(), 1u);
}

TEST(IdleTimers, StoredIdleLevelsAreReadAtTheFirstBattleAfterLaunch) {
    // Only the hand is built before this battle: no upgrade screen has read the levels.
    struct Case {
        int stored;
        bool timer;
    };
    for (const Case c : {Case{3, true}, Case{0, false}}) {
        SCOPED_TRACE(c.stored);
        SpawnBattle::Options o;
        o.author = [&](SpawnBattle& s) {
            PrefsCenter::SetInfantryIdleLevel(c.stored);
            s.b.multiplicators->hitpoints = 2;  // levels tell apart by hit points
        };
        SpawnBattle s(o);
        CardDataSO& warrior = *s.decks->GetAllCards()[0];
        EXPECT_EQ(warrior.CardIdleLevel, c.stored);
        EXPECT_EQ(s.spawn->HasSpawnRoutine(1), c.timer);
        // With level 0 there is no timer, so waiting for a unit would only run into the time
        // limit.
        if (!c.timer) continue;
        ASSERT_TRUE(s.b.StepUntil([&] { return !s.b.manager->playerUnits.empty(); }, warrior.SpawnCooldown + 1));
        // The literal 3 is the stored level of the only case that gets this far. The expected
        // value is computed from the card's own data, so the test keeps up with changes to the
        // base hit points.
        EXPECT_EQ(s.b.manager->playerUnits[0]->MaxHitPoints(),
                  s.unitStats->CalculateHitpoints(warrior.PlaceablesData[0]->hitPoints, 3))
            << "the first idle warrior fights at the stored level";
    }
}

}  // namespace
