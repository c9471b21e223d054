// Gold and gems: earned, spent, written through at once and announced; the
// balances outlive a restart of the manager and a killed process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <limits>

#include "engine/core/Platform.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "support/KilledChild.h"
#include "support/ProgressionFixture.h"

using Corvalis::Scripts::Managers::PlayerStatsManager;
using Corvalis::Scripts::Utils::PrefsCenter;

namespace Corvalis::Scripts::Managers {
// Sets _cheatOn from inside the creation callback of MakeStats, which runs before the manager
// decides on the top-up.
struct PlayerStatsManagerAuthoring {
    static void Author(PlayerStatsManager& m, bool cheatOn) { m._cheatOn = cheatOn; }
};
}  // namespace Corvalis::Scripts::Managers

namespace {

// Notes, at each announcement, the balance and what the next run would read.
struct CurrencyWatcher : Engine::Behaviour<CurrencyWatcher> {
    // Must be set before the first announcement, since the handlers use it without a null check;
    // Watch does so before it registers them.
    PlayerStatsManager* stats = nullptr;
    std::vector<int64_t> gold, storedGold, gems;
    void GoldChanged() {
        gold.push_back(stats->Gold());
        Engine::SettingsStore next;  // the files as a killed game would leave them
        // A second store reads the directory on its own, so values that exist only in the running
        // game's memory don't show up in it.
        next.Open(Engine::StoredSettings::Directory());
        // The low half goes through uint32_t first. A balance of 2^31 has a negative low int, and
        // widening that directly would fill the upper 32 bits with ones and spoil the high half in
        // the OR.
        storedGold.push_back(static_cast<int64_t>(static_cast<uint32_t>(next.GetInt("Gold_lowBits"))) |
                             (static_cast<int64_t>(next.GetInt("Gold_highBits")) << 32));
    }
    void GemsChanged() { gems.push_back(stats->Gems()); }
};

class PlayerStats : public ::testing::Test {
protected:
    Testing::Progression p;
    // Initialised before SetUp changes the flag, so TearDown can put back the value the process
    // had.
    bool wasDev = Engine::Platform::IsDevelopmentBuild();
    void SetUp() override {
        Engine::Platform::SetDevelopmentBuild(true);  // the warning channel speaks
        // The run totals are shared by the whole process; without the reset, earnings from earlier
        // tests would add to the sums checked here.
        Corvalis::Scripts::ApplicationCore::RunStats::Reset();
    }
    void TearDown() override { Engine::Platform::SetDevelopmentBuild(wasDev); }

    PlayerStatsManager* MakeStats(bool cheatOn = true) {
        return p.Make<PlayerStatsManager>("PlayerStats", [&](PlayerStatsManager& m) {
            Corvalis::Scripts::Managers::PlayerStatsManagerAuthoring::Author(m, cheatOn);
        });
    }
    // The watcher hears only changes made after this call, so a test can set up balances first and
    // then expect empty lists.
    CurrencyWatcher* Watch(PlayerStatsManager* stats) {
        auto* w = p.h.world.CreateObject("Display")->AddComponent<CurrencyWatcher>();
        w->stats = stats;
        stats->OnGoldChange.AddListener<&CurrencyWatcher::GoldChanged>(w);
        stats->OnGemsChange.AddListener<&CurrencyWatcher::GemsChanged>(w);
        return w;
    }
};

TEST_F(PlayerStats, EarningAndSpendingAreStoredBeforeTheyAreAnnounced) {
    PlayerStatsManager* stats = MakeStats();
    CurrencyWatcher* display = Watch(stats);
    // The balance runs 104, then 214, then 14 after the spend of 200, and 14 again after the spend
    // of 0.
    stats->AddGold(104);
    stats->AddGold(110);
    EXPECT_TRUE(stats->SpendGold(200));
    EXPECT_TRUE(stats->SpendGold(0)) << "spending nothing succeeds and still stores and announces";
    EXPECT_EQ(display->gold, (std::vector<int64_t>{104, 214, 14, 14}));
    EXPECT_EQ(display->storedGold, display->gold) << "a listener sees the value already in the files";
    stats->AddGems(51);
    EXPECT_TRUE(stats->SpendGems(51)) << "the whole balance may be spent";
    EXPECT_EQ(stats->Gems(), 0);
    EXPECT_EQ(display->gems, (std::vector<int64_t>{51, 0}));
    EXPECT_EQ(PrefsCenter::Gems(), 0);
    const auto& run = Corvalis::Scripts::ApplicationCore::RunStats::Get();
    // The totals count each direction separately: 104 + 110 earned and 200 spent, whatever balance
    // is left.
    EXPECT_EQ(run.goldEarned, 214);
    EXPECT_EQ(run.goldSpent, 200);
    EXPECT_EQ(run.gemsEarned, 51);
    EXPECT_EQ(run.gemsSpent, 51);
}

TEST_F(PlayerStats, ASpendBeyondTheBalanceIsRefusedAndChangesNothing) {
    PlayerStatsManager* stats = MakeStats();
    stats->AddGold(300);
    stats->AddGems(20);
    // Attached after the balances are set, so anything in its lists would come from the refused
    // spends.
    CurrencyWatcher* display = Watch(stats);
    const auto stored = Engine::StoredSettings::AllEntries();
    // One more than the balance, the smallest amount that has to be refused.
    EXPECT_FALSE(stats->SpendGold(301));
    EXPECT_FALSE(stats->SpendGems(21));
    EXPECT_EQ(stats->Gold(), 300);
    EXPECT_EQ(stats->Gems(), 20);
    EXPECT_TRUE(display->gold.empty() && display->gems.empty()) << "nothing announced";
    EXPECT_EQ(Engine::StoredSettings::AllEntries(), stored);
    // A refusal must not even leave a pending write behind, which comparing the entries alone
    // would not show.
    EXPECT_FALSE(Engine::StoredSettings::Store().HasUnflushedChanges());
    EXPECT_EQ(p.h.log.Count("Not Enough Gold"), 1);
    EXPECT_EQ(p.h.log.Count("Not Enough Gems"), 1);
}

TEST_F(PlayerStats, BalancesHoldAtTheEndsOfTheRangeInsteadOfWrapping) {
    PlayerStatsManager* stats = MakeStats();
    // Five below the top, so adding 100 would pass the end of the range by 95.
    stats->AddGold(std::numeric_limits<int64_t>::max() - 5);
    stats->AddGold(100);
    EXPECT_EQ(stats->Gold(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(PrefsCenter::Gold(), std::numeric_limits<int64_t>::max());
    stats->AddGems(10);
    // A negative spend adds to the balance. This amount has no positive counterpart in 64 bits, so
    // negating it would overflow, and 10 plus 2^63 has to stop at the maximum.
    EXPECT_TRUE(stats->SpendGems(std::numeric_limits<int64_t>::min())) << "a refund beyond the range";
    EXPECT_EQ(stats->Gems(), std::numeric_limits<int64_t>::max());
}

// The balances stored before the manager is made, and those expected in it and in the store
// afterwards.
struct TopUpCase {
    bool tutorialPassed;
    bool cheatOn;
    int64_t gold, gems;
    int64_t goldAfter, gemsAfter;
};

TEST_F(PlayerStats, APlayerPastTheTutorialIsToppedUpAtCreation) {
    // Gold and gems are judged separately: 9999 gold is below 10000 and gains 50000, 1999 gems is
    // below 2000 and gains 5000, while balances exactly at those limits stay. The third row tops
    // up gold alone; the last two show that both the tutorial and the cheat flag are needed.
    const TopUpCase cases[] = {
        {true, true, 9999, 1999, 59999, 6999},
        {true, true, 10000, 2000, 10000, 2000},
        {true, true, 0, 5000, 50000, 5000},
        {false, true, 0, 0, 0, 0},
        {true, false, 0, 0, 0, 0},
    };
    for (const TopUpCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "tutorial " << c.tutorialPassed << ", cheat " << c.cheatOn << ", gold "
                                          << c.gold << ", gems " << c.gems);
        // The stored values have to be in place before MakeStats, because the manager reads them
        // while it is being created.
        PrefsCenter::SetTutorialPassed(c.tutorialPassed);
        PrefsCenter::SetGold(c.gold);
        PrefsCenter::SetGems(c.gems);
        PlayerStatsManager* stats = MakeStats(c.cheatOn);
        EXPECT_EQ(stats->Gold(), c.goldAfter);
        EXPECT_EQ(stats->Gems(), c.gemsAfter);
        EXPECT_EQ(PrefsCenter::Gold(), c.goldAfter);
        EXPECT_EQ(PrefsCenter::Gems(), c.gemsAfter);
        // The manager goes before the next case, so that each case is decided by a newly created
        // one.
        p.h.world.DestroyImmediate(stats->gameObject());
    }
}

TEST_F(PlayerStats, GoldWrittenThroughSurvivesARestartOfTheManager) {
    // With the tutorial passed, the second manager would find 5819 gold, below the limit, and top
    // it up, which would hide what was really stored.
    PrefsCenter::SetTutorialPassed(false);
    PlayerStatsManager* stats = MakeStats();
    stats->AddGold(6000);
    stats->AddGems(150);
    ASSERT_TRUE(stats->SpendGold(181));
    p.h.world.DestroyImmediate(stats->gameObject());
    // A new run: the store is read from the files again.
    Engine::StoredSettings::Close();
    Engine::StoredSettings::Open(p.h.dataDir.path());
    PlayerStatsManager* next = MakeStats();
    // 6000 - 181 = 5819, read by a manager that shares no memory of the balance with the first.
    EXPECT_EQ(next->Gold(), 5819);
    EXPECT_EQ(next->Gems(), 150);
}

// A game killed right after paying: every payment whose call returned is there.
TEST(PlayerStatsKilled, AKilledGameKeepsEveryPaymentItMade) {
    // Made in the parent, so the directory outlives the killed child and can be opened again
    // below.
    Testing::TempDir dir;
    Testing::KilledChild<int64_t> child([&dir](const std::function<void(int64_t)>& report) {
        Testing::Progression p;
        Engine::StoredSettings::Open(dir.path());
        auto* stats = p.Make<PlayerStatsManager>("PlayerStats", [](PlayerStatsManager&) {});
        // The loop has no end of its own: the child stops only when it is killed, wherever it
        // happens to be.
        for (int64_t kill = 1;; ++kill) {
            stats->AddGold(104);
            stats->AddGems(51);
            // Reported only after both calls have returned, so a reported round is one whose gold
            // and gems must be in the files.
            report(kill);
        }
    });
    ASSERT_TRUE(child.Started());
    child.ReadUpTo(200);
    ASSERT_TRUE(child.Kill());
    const int64_t kills = child.last;

    Testing::Progression next;
    Engine::StoredSettings::Open(dir.path());
    auto* stats = next.Make<PlayerStatsManager>("PlayerStats", [](PlayerStatsManager&) {});
    EXPECT_GE(stats->Gold(), kills * 104) << "a payment whose call returned was lost";
    // The kill may land after the next round was paid but before it was reported, so one extra
    // payment is allowed: 200 reported rounds mean 20800 to 20904 gold.
    EXPECT_LE(stats->Gold(), (kills + 1) * 104);
    EXPECT_GE(stats->Gems(), kills * 51);
    EXPECT_EQ(next.h.log.Errors(), 0);
}

}  // namespace
