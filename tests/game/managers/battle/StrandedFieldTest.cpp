// A wave always ends: once the opponent's quota is out, a field where nobody
// is hurt any more sends every fighter choosing again, and then calls the
// opponent's remaining units off. A fight that goes on is never touched.
#include <gtest/gtest.h>

#include <vector>

#include "SpawnFixture.h"
#include "game/data/CardDataSO.h"

namespace {

using namespace Testing;
using Corvalis::Scripts::ApplicationCore::RunStats;

constexpr double kStranded = 60;  // the watch's game seconds, as the match manager has them

// A started match whose opponent has sent its one unit of the wave.
struct OneFoe {
    SpawnBattle s;
    Battle& b;
    int won = 0;
    Unit* foe = nullptr;

    OneFoe() : s(Options()), b(s.b) {
        b.manager->OnWaveFinished.AddListener(nullptr, [this] { ++won; });
        EXPECT_TRUE(b.StepUntil([this] { return s.cpu->HasMaxUnitsReached(); }, 10));
        b.h.world.Step();
        // The player's own timers place units, and each placement sends everyone choosing: none here.
        s.spawn->StopSpawnRoutines();
        for (const auto& r : std::vector(b.manager->playerUnits))
            if (ThinkingPlaceable* p = r.Get()) p->SufferDamage(1e12);
        EXPECT_EQ(b.manager->opponentUnits.size(), 1u);
        foe = dynamic_cast<Unit*>(b.manager->opponentUnits.front().Get());
    }

    static SpawnBattle::Options Options() {
        SpawnBattle::Options o;
        o.tutorialPassed = true;
        o.autoStart = true;
        o.cpuQuota = 1;
        o.cpuGrowth = 0;
        o.author = [](SpawnBattle& sb) {
            for (CardDataSO* card : sb.decks->GetAllCards()) card->SpawnCooldown = 1;
        };
        return o;
    }

    // Puts `u` at `at` at once, its agent on the surface there (or off it, far from any).
    static void Put(Unit& u, const Engine::Vector3& at) {
        Engine::NavAgent* agent = u.Agent();
        agent->SetEnabled(false);
        u.transform().SetPosition(at);
        agent->SetEnabled(true);
    }
    // Steps `seconds`; true when the wave was won meanwhile.
    bool WonWithin(double seconds) {
        return b.StepUntil([this] { return won > 0; }, seconds);
    }
};

TEST(StrandedField, AttackersWhoseTargetsWalkedOutOfReachChooseAgainAndTheFightEnds) {
    OneFoe f;
    ASSERT_NE(f.foe, nullptr);
    OneFoe::Put(*f.foe, {0, 0, 1});
    f.foe->hitPoints = 200;  // twenty blows
    Unit* mine = f.b.Spawn(f.b.fighterCard, {0, 0, 0}, Faction::Player);
    mine->hitPoints = 1e6;  // it wins the fight once it fights again
    ASSERT_TRUE(f.b.StepUntil([&] { return f.foe->state == States::Attacking && mine->state == States::Attacking; }, 5));
    // Shoved away (crowding, a drag let go): both stand attacking a target out of reach.
    OneFoe::Put(*mine, {8, 0, -6});
    const double foeHp = f.foe->hitPoints;
    f.b.h.world.StepSeconds(kStranded - 5);
    ASSERT_EQ(f.won, 0);
    ASSERT_DOUBLE_EQ(f.foe->hitPoints, foeHp) << "nobody is hurt: the field is stranded";
    EXPECT_EQ(f.foe->state, States::Attacking);

    EXPECT_TRUE(f.WonWithin(60)) << "sent choosing again, they meet and the opponent's unit falls";
    EXPECT_EQ(RunStats::Get().strandedFieldsRestarted, 1);
    EXPECT_EQ(RunStats::Get().strandedUnitsCalledOff, 0) << "it fell in a fight";
    EXPECT_TRUE(f.b.h.log.Contains("every fighter chooses its enemy again"));
}

// Where nobody reaches it: off the walkable surface, with the player's units
// busy at the fortified castle, and (the second row) a player who keeps
// placing units, which must not hide the stranded field.
TEST(StrandedField, AnOpponentUnitNobodyReachesIsCalledOffAndTheWaveEnds) {
    for (const bool keepPlacing : {false, true}) {
        SCOPED_TRACE(keepPlacing ? "the player keeps placing units" : "the player places one unit");
        OneFoe f;
        ASSERT_NE(f.foe, nullptr);
        const int64_t gold = f.s.wallet->Gold();
        Engine::Ref<Unit> foe(f.foe);
        OneFoe::Put(*f.foe, {0, 0, 60});  // far beyond the field's end (z = 23): no surface within reach
        f.b.Spawn(f.b.fighterCard, {0, 0, 10}, Faction::Player);
        double nextPlacing = Engine::Time::time();
        const bool won = f.b.StepUntil(
            [&] {
                if (keepPlacing && Engine::Time::time() >= nextPlacing) {
                    nextPlacing += 5;
                    f.b.Spawn(f.b.fighterCard, {-4, 0, -8}, Faction::Player);
                }
                return f.won > 0;
            },
            3 * kStranded);
        EXPECT_TRUE(won);
        EXPECT_GE(Engine::Time::time(), 2 * kStranded) << "only after choosing again changed nothing";
        EXPECT_FALSE(foe) << "called off the field";
        EXPECT_EQ(RunStats::Get().strandedFieldsRestarted, 1);
        EXPECT_EQ(RunStats::Get().strandedUnitsCalledOff, 1);
        EXPECT_EQ(RunStats::Get().died.opponent, 0) << "it did not die";
        EXPECT_EQ(f.s.wallet->Gold(), gold) << "and pays no reward";
        EXPECT_EQ(f.b.manager->GetCurrentWave(), 2);
    }
}

TEST(StrandedField, AFightThatGoesOnHoweverSlowlyIsNeverTouched) {
    OneFoe f;
    ASSERT_NE(f.foe, nullptr);
    OneFoe::Put(*f.foe, {0, 0, 1});
    f.foe->hitPoints = 1e6;
    Unit* mine = f.b.Spawn(f.b.fighterCard, {0, 0, 0}, Faction::Player);
    mine->hitPoints = 1e6;
    f.b.h.world.StepSeconds(4 * kStranded);
    EXPECT_LT(f.foe->hitPoints, 1e6);
    EXPECT_EQ(f.won, 0);
    EXPECT_EQ(RunStats::Get().strandedFieldsRestarted, 0);
    EXPECT_EQ(RunStats::Get().strandedUnitsCalledOff, 0);
    EXPECT_TRUE(f.foe->IsRegistered());
}

}  // namespace
