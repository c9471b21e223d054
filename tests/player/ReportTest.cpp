/*
 * Tests how frame times are summed up and what the run report says about waves and stored
 * settings. The frame tests feed durations in milliseconds to a FrameTimes and read its JSON
 * summary; one of them steps a real world with a deliberately slow system, so that the summary can
 * name the step and work behind the slowest frame. The report tests set up the run statistics or
 * the settings store, then build the report from them. Both are reached through static calls, so
 * the tests that fill the statistics reset them before and after, and the store is closed at the
 * end.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "Files.h"
#include "Harness.h"
#include "engine/core/FrameProfile.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/RunStats.h"
#include "player/Report.h"

using Player::FrameTimes;

namespace {

// Rebuilds the navigation surface in the MoveAgents step, slowly, when asked to.
class SlowRebuild : public Engine::System {
public:
    std::chrono::milliseconds sleep{0};
    [[nodiscard]] std::vector<Engine::FrameStep> Steps() const override { return {Engine::FrameStep::MoveAgents}; }
    void Run(Engine::FrameStep) override {
        // Returning before the work scope opens keeps quick frames from recording any navmesh
        // work, so only the slow frame has an entry for it.
        if (sleep.count() == 0) return;
        const Engine::WorkScope work("navmesh build");
        std::this_thread::sleep_for(sleep);
    }
};

}  // namespace

TEST(FrameTimeSummary, MeanAndMaximumAreExactAndTheP99IsWithinItsBucket) {
    FrameTimes t;
    for (int i = 1; i <= 1000; ++i) t.Add(i * 0.01);  // 0.01 .. 10 ms
    const auto s = t.Summary();
    // The hundredths 1 to 1000 add up to 5005 ms, and over 1000 samples that gives 5.005.
    EXPECT_DOUBLE_EQ(s["mean"].get<double>(), 5.005);
    EXPECT_DOUBLE_EQ(s["max"].get<double>(), 10.0);
    EXPECT_NEAR(s["p99"].get<double>(), 9.9, 9.9 * 0.01) << "the sample at rank 990, to a bucket's width";
    EXPECT_EQ(t.Count(), 1000);
}

TEST(FrameTimeSummary, TheP99IsTheNinetyNinthOfAHundredFramesAndNeverMoreThanTheMaximum) {
    struct Case {
        double fast, slow;
        int slowFrames;  // of 100
        double p99;
    };
    const Case cases[] = {
        {0.1, 40.0, 2, 40.0},  // the 99th sample is a slow frame
        {0.1, 40.0, 1, 0.1},   // one slow frame in a hundred is the maximum, not the 99th
        {0.0, 0.0, 0, 0.0},    // nothing measurable
        {0.5, 1e9, 2, 1e9},    // beyond the last bucket: the exact maximum
    };
    for (const Case& c : cases) {
        FrameTimes t;
        // The slow samples go in last. With two of them, ranks 99 and 100 are both slow and the
        // p99 is 40; with one, rank 99 is still a fast 0.1.
        for (int i = 0; i < 100; ++i) t.Add(i < 100 - c.slowFrames ? c.fast : c.slow);
        const auto s = t.Summary();
        // The fixed 0.001 keeps a tolerance for the case whose expected value is zero, where the
        // relative part vanishes.
        EXPECT_NEAR(s["p99"].get<double>(), c.p99, c.p99 * 0.006 + 0.001) << c.slow;
        EXPECT_LE(s["p99"].get<double>(), s["max"].get<double>());
    }
    EXPECT_EQ(FrameTimes().Summary()["p99"], 0.0);
}

TEST(FrameTimeSummary, TheSlowestFrameSaysWhichStepAndWorkTookItsTimeAndWhereItStood) {
    Testing::Harness h;
    h.world.CreateScene("Field");
    auto& slow = h.world.GetSystem<SlowRebuild>();
    Corvalis::Scripts::ApplicationCore::RunStats::Reset();
    Corvalis::Scripts::ApplicationCore::RunStats::Get().livePlaceables = 7;
    FrameTimes t;
    EXPECT_FALSE(t.Summary().contains("slowest")) << "no frame yet";
    auto step = [&](std::chrono::milliseconds sleep) {
        slow.sleep = sleep;
        // The clock is read on both sides of the whole world step, so the time added here can't be
        // shorter than what the world measures inside it.
        const auto began = std::chrono::steady_clock::now();
        h.world.Step();
        t.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    };
    step(std::chrono::milliseconds(0));
    step(std::chrono::milliseconds(20));
    // Read right after the slow step, before the three quick ones move the count on. Those later
    // frames also check that the slowest is kept, not the latest.
    const int64_t slowFrame = Engine::Time::frameCount();
    for (int i = 0; i < 3; ++i) step(std::chrono::milliseconds(0));

    const nlohmann::json s = t.Summary()["slowest"];
    EXPECT_EQ(s["frame"], slowFrame) << s.dump();
    // It slept: the thread was off the processor, as on a busy machine.
    EXPECT_EQ(s["cause"], "MoveAgents: navmesh build (mostly waiting for the processor: the machine was busy)");
    // Sleeping uses almost no processor time, so this stays far below the 20 ms or more that the
    // step took by the clock.
    EXPECT_LT(s["cpuMs"].get<double>(), 10.0);
    EXPECT_EQ(s["steps"][0]["step"], "MoveAgents");
    EXPECT_GE(s["steps"][0]["ms"].get<double>(), 20.0);
    EXPECT_LE(s["ms"].get<double>(), t.Summary()["max"].get<double>() + 1e-3) << "the world's own measure, inside the player's";
    EXPECT_EQ(s["work"][0]["work"], "navmesh build");
    EXPECT_EQ(s["work"][0]["times"], 1);
    EXPECT_EQ(s["scene"], "Field");
    EXPECT_EQ(s["placeables"], 7);
    Corvalis::Scripts::ApplicationCore::RunStats::Reset();
}

TEST(RunReport, TheLongestWaveCountsOneStillBeingFoughtAtExit) {
    using Corvalis::Scripts::ApplicationCore::RunStats;
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    RunStats::Reset();
    RunStats& s = RunStats::Get();
    s.WaveStarted(1, 0);
    s.WaveEnded(80);
    s.WaveStarted(2, 90);
    s.WaveEnded(120);
    Player::RunFacts facts;
    // No wave is running at 150 s, so the 30 s since wave 2 ended count for none: wave 1 lasted 80
    // s, wave 2 only 30.
    facts.gameSeconds = 150;
    nlohmann::json waves = Player::BuildReport(facts)["waves"];
    EXPECT_EQ(waves["longest"], 1);
    EXPECT_EQ(waves["longestSeconds"], 80.0);
    EXPECT_EQ(waves["runningAtExit"], 0);

    // A wave without an end is measured up to the run's game time: 400 - 130 = 270 s, which beats
    // the finished 80.
    s.WaveStarted(3, 130);
    facts.gameSeconds = 400;
    waves = Player::BuildReport(facts)["waves"];
    EXPECT_EQ(waves["longest"], 3) << "270 s and still running";
    EXPECT_EQ(waves["longestSeconds"], 270.0);
    EXPECT_EQ(waves["runningAtExit"], 3);
    RunStats::Reset();
    Engine::StoredSettings::Close();
}

// When saving fails the report shows what the files hold, and says it failed:
// the entries in memory are not the player's progress.
TEST(RunReport, StoredSettingsAreWhatIsOnDiskAndASaveThatFailedIsSaid) {
    Testing::Harness h;
    const std::filesystem::path dir = h.dataDir.path() / "data";
    // A directory takes the lock file's place, so the lock can't be had and saving fails. The call
    // also creates the data folder itself, which the settings file needs.
    std::filesystem::create_directories(dir / Engine::SettingsStore::kLockName);  // no copy can lock the folder
    Testing::WriteFile(dir / Engine::SettingsStore::kFileName, Engine::SettingsStore::Serialize({{"Gold_lowBits", 1000}}));
    Engine::StoredSettings::Open(dir);
    // From here memory holds 87 while the file still holds 1000, which lets the report show which
    // of the two it reads.
    Engine::StoredSettings::SetInt("Gold_lowBits", 87);
    EXPECT_FALSE(Engine::StoredSettings::Flush());
    const nlohmann::json report = Player::BuildReport({});
    EXPECT_EQ(report["storedSettings"]["Gold_lowBits"], 1000);
    EXPECT_EQ(report["storedSettingsSaved"], false);
    EXPECT_NE(report["storedSettingsProblem"].get<std::string>().find("settings.lock"), std::string::npos)
        << report["storedSettingsProblem"];
    EXPECT_EQ(h.log.Errors(), 1);

    // Once saving works the two agree again.
    std::filesystem::remove(dir / Engine::SettingsStore::kLockName);
    // The value isn't set again: 87 has to survive the failed flush in memory for this one to
    // write it.
    EXPECT_TRUE(Engine::StoredSettings::Flush());
    const nlohmann::json saved = Player::BuildReport({});
    EXPECT_EQ(saved["storedSettings"]["Gold_lowBits"], 87);
    EXPECT_EQ(saved["storedSettingsSaved"], true);
    EXPECT_FALSE(saved.contains("storedSettingsProblem"));
    Engine::StoredSettings::Close();
}
