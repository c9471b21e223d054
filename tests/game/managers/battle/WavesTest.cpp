// Waves won by clearing, the wave limit, victory and defeat, and kill rewards,
// in a battle with the CPU opponent and the run's stats managers.
#include <gtest/gtest.h>

#include <vector>

#include "SpawnFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/settings/StoredSettings.h"
#include "game/analytics/AnalyticsService.h"
#include "game/data/CardDataSO.h"
#include "game/data/GameplayDataSO.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::Utils::PrefsCenter;
using Corvalis::Scripts::Analytics::AnalyticsService;
using Corvalis::Scripts::Analytics::ProgressionEvent;
using Corvalis::Scripts::Analytics::ProgressionStatus;

// The last progression event sent, or none.
ProgressionEvent LastEvent() { return AnalyticsService::Events().empty() ? ProgressionEvent{} : AnalyticsService::Events().back(); }

// A started match whose opponent sends `quota` units, four cards at once every second.
struct Waves {
    // Must stay declared before b, which refers to the battle inside it; members are initialised
    // in the order of declaration.
    SpawnBattle s;
    Battle& b;
    int won = 0;
    // Kept in order of falling, so a second result would show up as a second entry.
    std::vector<Faction> fallen;

    // Both listeners capture this, so a Waves must stay where it was built for as long as its
    // battle can raise events.
    explicit Waves(int quota = 4, int storedMaxWave = 5, bool tutorialPassed = true)
        : s(Options(quota, storedMaxWave, tutorialPassed)), b(s.b) {
        b.manager->OnWaveFinished.AddListener(nullptr, [this] { ++won; });
        b.manager->OnCastleDestroyed.AddListener(nullptr, [this](Faction f) { fallen.push_back(f); });
    }

    static SpawnBattle::Options Options(int quota, int storedMaxWave, bool tutorialPassed) {
        SpawnBattle::Options o;
        o.tutorialPassed = tutorialPassed;
        o.storedMaxWave = storedMaxWave;
        o.autoStart = true;
        o.cpuQuota = quota;
        o.cpuGrowth = 0;
        o.author = [](SpawnBattle& sb) {
            for (CardDataSO* card : sb.decks->GetAllCards()) card->SpawnCooldown = 1;
        };
        return o;
    }

    // Steps until the opponent's quota is out; its units stand on the field.
    void QuotaOut() {
        // A failed ASSERT leaves only this helper; the calling test carries on, and its own checks
        // then fail on a field that is not ready.
        ASSERT_TRUE(b.StepUntil([this] { return s.cpu->HasMaxUnitsReached(); }, 10));
        b.h.world.Step();
    }
    // Hands out a copy because kills change opponentUnits while the caller is still looping over
    // its units.
    [[nodiscard]] std::vector<Engine::Ref<ThinkingPlaceable>> Opponents() const { return std::vector(b.manager->opponentUnits); }
    static void Kill(const Engine::Ref<ThinkingPlaceable>& p) {
        // The damage is far beyond any unit's hit points here and takes the ordinary path of a
        // blow, so the manager hears of the death. A reference whose unit is already gone is
        // passed over.
        if (ThinkingPlaceable* live = p.Get()) live->SufferDamage(1e12);
    }
};

TEST(Waves, AWaveIsWonOnceTheQuotaIsOutAndTheLastOpponentUnitIsGoneThenStartsAfresh) {
    Waves w;
    w.QuotaOut();
    auto foes = w.Opponents();
    ASSERT_GE(foes.size(), 2u);
    Unit* mine = w.b.Spawn(w.b.fighterCard, {0, 0, -8}, Faction::Player);
    // Spares the last unit. Writing i + 1 < size instead of i < size - 1 keeps an empty list from
    // wrapping around to a huge unsigned bound.
    for (size_t i = 0; i + 1 < foes.size(); ++i) Waves::Kill(foes[i]);
    EXPECT_EQ(w.won, 0) << "one opponent unit still stands";
    EXPECT_EQ(w.b.manager->GetCurrentWave(), 1);

    Waves::Kill(foes.back());
    EXPECT_EQ(w.won, 1);
    EXPECT_EQ(w.b.manager->GetCurrentWave(), 2);
    EXPECT_EQ(PrefsCenter::Wave(), 2);
    // The completed state lasts through the break, until NextWave clears it.
    EXPECT_TRUE(w.b.manager->HasWaveCompleted());
    EXPECT_TRUE(w.b.manager->allThinkingPlaceables.empty()) << "the field is cleared";
    EXPECT_EQ(LastEvent(), (ProgressionEvent{ProgressionStatus::Complete, "Wave2", ""})) << "the coming wave's number";
    // The cleared unit's departure reported again, and a unit placed and killed
    // during the break: the won wave is not won again.
    w.b.manager->OnPlaceableDead(mine);
    w.b.Spawn(w.b.fighterCard, {0, 0, -8}, Faction::Player)->SufferDamage(1e12);
    EXPECT_EQ(w.won, 1);
    EXPECT_EQ(w.b.manager->GetCurrentWave(), 2);

    // Worn down to 3 first, so that restored hit points can be told from ones that were merely
    // left alone.
    w.b.opponentsCastle->hitPoints = 3;
    // Read right before NextWave, so the difference counts that call's rebuilds and none from the
    // setup.
    const int builds = w.b.nav->buildCount();
    w.b.manager->NextWave();
    EXPECT_EQ(w.b.nav->buildCount(), builds + 1) << "one rebuild of the surface for both castles";
    EXPECT_FALSE(w.b.manager->HasWaveCompleted());
    EXPECT_EQ(w.b.manager->allThinkingPlaceables.size(), 2u) << "both castles, set up again";
    EXPECT_GT(w.b.opponentsCastle->hitPoints, 3) << "with fresh hit points";
    EXPECT_TRUE(w.s.cpu->act) << "the opponent spawns its next quota";
    EXPECT_EQ(LastEvent(), (ProgressionEvent{ProgressionStatus::Start, "Wave2", ""}));

    // This battle began with the tutorial already passed, so the event is what shows that the call
    // did something.
    w.b.manager->TutorialPassed();
    EXPECT_TRUE(w.b.manager->IsTutorialPassed());
    EXPECT_TRUE(PrefsCenter::TutorialPassed());
    EXPECT_EQ(LastEvent(), (ProgressionEvent{ProgressionStatus::Complete, "Tutorial", "Tutorial_5_Passed"}));
}

TEST(Waves, AtTheWaveLimitTheOpponentCastleHasItsRealHitPointsAndTheLimitRisesAndIsStored) {
    Waves w(4, 2);
    // Has to be set before wave 2 begins: reaching the limit of 2 raises it by this increment, 2 +
    // 5 = 7.
    w.b.settings->SetWaveIncrement(5);
    EXPECT_GT(w.b.opponentsCastle->hitPoints, w.b.castleData->hitPoints) << "wave 1 of 2: fortified";
    w.QuotaOut();
    for (const auto& foe : w.Opponents()) Waves::Kill(foe);
    ASSERT_EQ(w.won, 1);
    // Enters wave 2, the limit as stored. The castle loses its fortification here, and the limit
    // moves up in the same call.
    w.b.manager->NextWave();
    EXPECT_DOUBLE_EQ(w.b.opponentsCastle->hitPoints, w.b.castleData->hitPoints);
    EXPECT_EQ(w.b.manager->MaxWaves(), 7);
    EXPECT_EQ(PrefsCenter::MaxWave(), 7);
    // The limit rose, so wave 2 can still be won by clearing.
    w.QuotaOut();
    for (const auto& foe : w.Opponents()) Waves::Kill(foe);
    EXPECT_EQ(w.won, 2);
    EXPECT_EQ(w.b.manager->GetCurrentWave(), 3);
}

TEST(Waves, ClearingTheTutorialsLimitWaveWinsNothingAndStoresNothing) {
    Waves w(4, 5, false);
    // The tutorial's limit is 3, although 5 is stored.
    ASSERT_EQ(w.b.manager->MaxWaves(), 3);
    for (int wave = 1; wave <= 2; ++wave) {
        w.QuotaOut();
        for (const auto& foe : w.Opponents()) Waves::Kill(foe);
        ASSERT_EQ(w.won, wave);
        // The next wave has to be started by hand, since a won wave stays completed until then.
        w.b.manager->NextWave();
    }
    ASSERT_EQ(w.b.manager->GetCurrentWave(), 3);
    w.QuotaOut();
    // The fallback of -1 differs from the values a battle stores, so a missing key cannot be
    // mistaken for a written one.
    const auto waveKeys = [] {
        return std::vector<int32_t>{Engine::StoredSettings::GetInt("Wave", -1), Engine::StoredSettings::GetInt("MaxWave", -1),
                                    Engine::StoredSettings::GetInt("TutorialPassed", -1)};
    };
    // Taken after the quota is out and before the kills, so a difference can come only from
    // clearing the field.
    const std::vector<int32_t> stored = waveKeys();
    for (const auto& foe : w.Opponents()) Waves::Kill(foe);
    EXPECT_EQ(w.won, 2) << "the limit wave ends only with a castle";
    EXPECT_EQ(w.b.manager->GetCurrentWave(), 3);
    EXPECT_FALSE(w.b.manager->HasWaveCompleted());
    EXPECT_EQ(waveKeys(), stored) << "wave, limit and tutorial flag as they were (the kills' pay is stored)";
    EXPECT_EQ(stored[0], 3);
}

TEST(Waves, AMatchThatEndsStaysEndedWhateverLateBlowsDo) {
    Waves w(4, 1);  // the limit wave, where the opponent's castle can fall
    w.QuotaOut();
    auto foes = w.Opponents();
    // Leaves one opponent unit, whose later death would complete the clearing if the match were
    // still running.
    for (size_t i = 0; i + 1 < foes.size(); ++i) Waves::Kill(foes[i]);
    w.b.playersCastle->SufferDamage(1e12);
    EXPECT_EQ(w.fallen, std::vector<Faction>{Faction::Player});
    EXPECT_EQ(w.b.manager->GetCurrentWave(), 1) << "a defeat does not change the wave";
    EXPECT_FALSE(w.s.cpu->act);

    // Blows already under way land after the fall.
    Waves::Kill(foes.back());
    EXPECT_EQ(w.won, 0) << "no wave is won behind the defeat panel";
    EXPECT_TRUE(w.b.manager->GameOver());
    // At the limit wave this castle's fall would normally be a victory and raise the wave; after a
    // defeat it must do neither.
    w.b.opponentsCastle->SufferDamage(1e12);
    EXPECT_EQ(w.fallen, std::vector<Faction>{Faction::Player}) << "the other castle's fall is not a second result";
    EXPECT_EQ(w.b.manager->GetCurrentWave(), 1);
    EXPECT_FALSE(w.b.opponentsCastle->IsRegistered()) << "it still leaves the field";
}

TEST(Waves, OpponentUnitsPayGoldAndGemsAtTheCurrentWaveAndPlayerUnitsNothing) {
    // With a quota of 100 still far from spent, killing the one foe below cannot clear the wave
    // and change what a kill pays.
    Waves w(100);
    // Each call counts as a victory of the player and raises the wave by one: from 1 to 3.
    w.b.manager->OnWinnerCheck(Faction::Player);
    w.b.manager->OnWinnerCheck(Faction::Player);
    ASSERT_EQ(w.b.manager->GetCurrentWave(), 3);
    const int64_t gold = w.s.wallet->Gold(), gems = w.s.wallet->Gems();
    const int64_t goldDrop = w.s.unitStats->CalculateGoldDrop(3), gemDrop = w.s.unitStats->CalculateGemDrop(3);
    // With a drop of 0 the gold comparisons below would hold even if nothing were paid.
    ASSERT_GT(goldDrop, 0);

    Unit* mine = w.b.Spawn(w.b.fighterCard, {0, 0, -8}, Faction::Player);
    // The player's unit dies first, while the balance is untouched, so a wrong payment for it
    // shows at once.
    mine->SufferDamage(1e12);
    EXPECT_EQ(w.s.wallet->Gold(), gold);
    Unit* foe = w.b.Spawn(w.b.fighterCard, {0, 0, 8}, Faction::Opponent);
    foe->SufferDamage(1e12);
    EXPECT_EQ(w.s.wallet->Gold(), gold + goldDrop);
    EXPECT_EQ(w.s.wallet->Gems(), gems + gemDrop);
    EXPECT_EQ(PrefsCenter::Gold(), gold + goldDrop) << "stored at once";
    EXPECT_EQ(PrefsCenter::Gems(), gems + gemDrop);
    w.b.manager->OnPlaceableDead(foe);  // its departure reported a second time
    EXPECT_EQ(w.s.wallet->Gold(), gold + goldDrop) << "paid once";
}

TEST(Waves, WithoutTheStatsManagersAKillSaysWhatIsNotPaid) {
    // A bare Battle instead of a SpawnBattle, so there is no wallet to pay into. The kill must
    // still take the unit off the field.
    Battle b;
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 8}, Faction::Opponent);
    foe->SufferDamage(1e12);
    EXPECT_TRUE(b.h.log.Contains("its gold and gems are not paid"));
    EXPECT_FALSE(foe->IsRegistered());
}

TEST(Waves, AUnitMergedAwaySendsItsAttackersBackToChooseAgain) {
    Battle b;
    Unit* a = b.Spawn(b.fighterCard, {0, 0, 0}, Faction::Player);
    Unit* foe = b.Spawn(b.fighterCard, {0, 0, 1.2f}, Faction::Opponent);
    ASSERT_TRUE(b.StepUntil([&] { return foe->state == ThinkingPlaceable::States::Attacking && foe->target.Get() == a; }, 3));
    // Read once the foe is attacking, so blows that landed before the merge do not count.
    const double hp = a->hitPoints;

    a->gameObject()->SetActiveFlag(false);  // what a release onto a partner does
    // A merge is reported through the same call as a death, but the unit still has hit points and
    // its object is inactive. The attackers must let go of it without a death being counted.
    b.manager->OnPlaceableDead(a);
    EXPECT_EQ(foe->state, ThinkingPlaceable::States::Idle);
    // Long enough for a blow already begun to land, if it still could.
    b.h.world.StepSeconds(2);
    EXPECT_NE(foe->target.Get(), a);
    EXPECT_DOUBLE_EQ(a->hitPoints, hp) << "no blow reaches the unit merged away";
    EXPECT_NE(foe->state, ThinkingPlaceable::States::Attacking);
    EXPECT_EQ(Corvalis::Scripts::ApplicationCore::RunStats::Get().died.player, 0) << "it did not die";
}

TEST(Waves, ClearingTheFieldEndsADragThatsReleaseNeverComes) {
    Waves w;
    Unit* mine = w.b.Spawn(w.b.fighterCard, {-4, 0, -10}, Faction::Player);
    w.b.h.world.Step();
    auto& in = Engine::InputSystem::Get();
    // Aims one unit above the ground point the unit stands on, so the press meets its body.
    in.PressAt(w.s.ScreenPointOf(mine->transform().position() + Engine::Vector3(0, 1, 0)));
    in.MoveTo(w.s.ScreenPointOf({4, 0, -6}));
    // The drag shows only once frames have run with the pointer held and moved.
    w.b.h.world.StepFrames(3);
    ASSERT_TRUE(w.b.manager->IsDragging());
    // The pointer is still down while the wave is won, so the clearing has to end the drag by
    // itself.
    w.QuotaOut();
    for (const auto& foe : w.Opponents()) Waves::Kill(foe);
    ASSERT_EQ(w.won, 1);
    EXPECT_FALSE(w.b.manager->IsDragging());
    in.Release();  // lands on nothing: the unit is gone
    w.b.h.world.StepFrames(2);
    w.b.manager->NextWave();
    // Counted after NextWave, on a cleared field, so the one new unit comes from the tap. A drag
    // left open would swallow that tap.
    const size_t before = w.b.manager->playerUnits.size();
    w.s.TapAt({0, 0, -6});
    EXPECT_EQ(w.b.manager->playerUnits.size(), before + 1) << "taps spawn again";
}

}  // namespace
