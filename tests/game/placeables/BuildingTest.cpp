// Buildings and castles as the match manager sets them up.
#include <gtest/gtest.h>

#include "BattleFixture.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::Utils::PrefsCenter;

TEST(Castles, TheOpponentsCastleIsFortifiedUntilTheWaveReachesTheLimit) {
    struct Case {
        const char* story;
        bool tutorialPassed;
        // The stored limit counts only after the tutorial: the first case stores 5 and still ends
        // up with a limit of 3.
        int storedMaxWave;
        double opponentHitPoints;
        // In the last case wave 1 already meets the stored limit of 1, so setting up the castle
        // raises it by the increment of 5, to 6. In the second case wave 1 is below 5 and the
        // limit stays.
        int maxWavesAfter;
    };
    const Case cases[] = {
        {"before the tutorial: the data's hit points, limit 3", false, 5, 500, 3},
        {"after it, wave 1 of 5: a million", true, 5, Building::kFortifiedHitPoints, 5},
        {"after it, wave 1 of 1: real hit points, and the limit rises", true, 1, 500, 6},
    };
    for (const Case& c : cases) {
        BattleOptions options;
        options.tutorialPassed = c.tutorialPassed;
        options.storedMaxWave = c.storedMaxWave;
        // The castles are set up while the battle is built, so the options have to be complete
        // before this line and each case needs a battle of its own.
        Battle b(options);
        EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, c.opponentHitPoints) << c.story;
        EXPECT_DOUBLE_EQ(b.playersCastle->hitPoints, 500) << c.story << ": the player's castle always has the data's";
        EXPECT_EQ(b.manager->MaxWaves(), c.maxWavesAfter) << c.story;
        EXPECT_EQ(b.opponentsCastle->GetPlaceableType(), PlaceableType::Castle);
        EXPECT_EQ(b.opponentsCastle->state, States::Dragged) << "a building first seeks after a re-target";
    }
}

TEST(Castles, ACastleSetUpForWaveTwoOfFiveIsFortifiedAgainWithFullHitPoints) {
    BattleOptions options;
    options.tutorialPassed = true;
    Battle b(options);
    // Such a low value makes it plain whether the next set-up really refills the castle or just
    // keeps what was left.
    b.opponentsCastle->hitPoints = 3;
    // The win is what moves the wave count on; WaveComplete and NextWave then close the wave and
    // set the castles up again for wave 2.
    b.manager->OnWinnerCheck(Faction::Player);
    b.manager->WaveComplete();
    b.manager->NextWave();
    EXPECT_EQ(b.manager->GetCurrentWave(), 2);
    EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, Building::kFortifiedHitPoints);
    EXPECT_TRUE(b.opponentsCastle->IsRegistered());
    // The castles stay in the scene from wave to wave, so a set-up that registered them again
    // without a check would show up here as more than two entries.
    EXPECT_EQ(b.manager->allThinkingPlaceables.size(), 2u) << "both castles, once each";
}

// Every opponent building set up in the limit wave has its real hit points,
// and the limit rises by one increment, stored once.
TEST(Castles, EveryBuildingSetUpInTheLimitWaveHasItsRealHitPointsAndTheLimitRisesOnce) {
    struct Case {
        const char* story;
        int storedMaxWave;
        int wave;           // the wave the castles are set up for
        int loweredLimit;   // 0: left alone; else set during the match before the set-up
        double nextWaveCastle;  // the castle's hit points in the wave after
        int limitAfterNextWave;
    };
    // First case: wave 2 meets the limit of 2, which rises to 7, and wave 3 is below that, so the
    // castle is fortified again. Second case: wave 8 is past the lowered limit of 2, which also
    // rises to 7, but wave 9 is past 7 as well, so the castle keeps its 500 and the limit rises to
    // 12.
    const Case cases[] = {
        {"wave 2 reaches the limit of 2", 2, 2, 0, Building::kFortifiedHitPoints, 7},
        {"the limit lowered to 2 during wave 8", 5, 8, 2, 500, 12},
    };
    for (const Case& c : cases) {
        BattleOptions options;
        options.tutorialPassed = true;
        options.storedMaxWave = c.storedMaxWave;
        Battle b(options);
        // Wins alone raise the wave count, with no set-up in between, so the castle is set up
        // again just once, for the wave under test.
        for (int w = 1; w < c.wave; ++w) b.manager->OnWinnerCheck(Faction::Player);
        if (c.loweredLimit > 0) b.manager->SetMaxWaves(c.loweredLimit);  // as the debug panel may
        b.manager->WaveComplete();
        b.manager->NextWave();
        ASSERT_EQ(b.manager->GetCurrentWave(), c.wave) << c.story;
        EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, 500) << c.story;
        EXPECT_EQ(b.manager->MaxWaves(), 7) << c.story;

        b.manager->UseCard(b.gateCard, {0, 0, 10}, Faction::Opponent, DeckType::None);
        // UseCard registers the gate last, so it is the back entry; the cast gives null if
        // something else stands there.
        auto* gate = dynamic_cast<Gates*>(b.manager->allThinkingPlaceables.back().Get());
        ASSERT_TRUE(gate) << c.story;
        // A gate that compared the wave with the raised limit would go wrong in both cases: wave 2
        // is below 7, which would fortify it, and wave 8 is past 7, which would raise the limit a
        // second time. The decision made for the castle has to hold for the whole wave.
        EXPECT_DOUBLE_EQ(gate->hitPoints, 30) << c.story << ": it stands in the limit wave as the castle does";
        EXPECT_EQ(b.manager->MaxWaves(), 7) << c.story << ": not 12";
        EXPECT_EQ(PrefsCenter::MaxWave(), 7) << c.story;

        // The next wave decides afresh: below the new limit it is fortified again.
        b.manager->OnWinnerCheck(Faction::Player);
        b.manager->WaveComplete();
        b.manager->NextWave();
        EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, c.nextWaveCastle) << c.story;
        EXPECT_EQ(b.manager->MaxWaves(), c.limitAfterNextWave) << c.story;
    }
}

// However strong the player's fighters grow, a fortified castle cannot fall
// before the limit wave: the match is won only where the limit rises.
TEST(Castles, AFortifiedCastleNeverFallsAndInTheLimitWaveItFallsToItsRealHitPoints) {
    BattleOptions options;
    options.tutorialPassed = true;
    // A limit of 2 gives both situations in one battle: wave 1 is fortified and wave 2 is the
    // limit wave.
    options.storedMaxWave = 2;
    Battle b(options);
    ASSERT_TRUE(b.opponentsCastle->IsFortified());
    EXPECT_DOUBLE_EQ(b.opponentsCastle->SufferDamage(Building::kFortifiedHitPoints - 10), 10);
    EXPECT_DOUBLE_EQ(b.opponentsCastle->SufferDamage(1e12), 1) << "a blow that would fell it leaves it at 1";
    // The floor holds for repeated blows too: from 1, a hit of 5 leaves 1 again instead of -4.
    EXPECT_DOUBLE_EQ(b.opponentsCastle->SufferDamage(5), 1);
    EXPECT_NE(b.opponentsCastle->state, States::Dead);
    EXPECT_FALSE(b.manager->GameOver());
    EXPECT_FALSE(b.playersCastle->IsFortified()) << "the player's castle falls as its data says";

    // The fortified castle cannot be felled, so the win is reported directly to get to the next
    // wave.
    b.manager->OnWinnerCheck(Faction::Player);
    b.manager->WaveComplete();
    b.manager->NextWave();
    ASSERT_EQ(b.manager->GetCurrentWave(), 2);
    EXPECT_FALSE(b.opponentsCastle->IsFortified()) << "the limit wave";
    EXPECT_DOUBLE_EQ(b.opponentsCastle->hitPoints, 500);
    // Without the fortification there is no floor: 500 - 600 goes below zero and the castle dies,
    // which ends the match.
    b.opponentsCastle->SufferDamage(600);
    EXPECT_EQ(b.opponentsCastle->state, States::Dead);
    EXPECT_TRUE(b.manager->GameOver());
}

TEST(Castles, AFallenCastleSetUpAgainBlocksTheWayAgain) {
    Battle b;
    const Engine::Vector3 at = b.playersCastle->transform().position();
    // The castle has to block its place to begin with, or the walkable result after its fall would
    // prove nothing.
    ASSERT_FALSE(b.nav->IsWalkable(at));
    b.playersCastle->SufferDamage(1e9);
    // The surface is rebuilt at the end of a frame, so the gap shows only after one step.
    b.h.world.Step();
    EXPECT_TRUE(b.nav->IsWalkable(at)) << "a fallen castle stays but no longer carves";
    b.manager->NextWave();
    EXPECT_FALSE(b.nav->IsWalkable(at)) << "rebuilt at its set-up with it standing";
}

}  // namespace
