#include <gtest/gtest.h>

#include <filesystem>

#include "Files.h"
#include "Harness.h"
#include "engine/settings/StoredSettings.h"
#include "player/Report.h"

using Player::FrameTimes;

TEST(FrameTimeSummary, MeanAndMaximumAreExactAndTheP99IsWithinItsBucket) {
    FrameTimes t;
    for (int i = 1; i <= 1000; ++i) t.Add(i * 0.01);  // 0.01 .. 10 ms
    const auto s = t.Summary();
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
        for (int i = 0; i < 100; ++i) t.Add(i < 100 - c.slowFrames ? c.fast : c.slow);
        const auto s = t.Summary();
        EXPECT_NEAR(s["p99"].get<double>(), c.p99, c.p99 * 0.006 + 0.001) << c.slow;
        EXPECT_LE(s["p99"].get<double>(), s["max"].get<double>());
    }
    EXPECT_EQ(FrameTimes().Summary()["p99"], 0.0);
}

// When saving fails the report shows what the files hold, and says it failed:
// the entries in memory are not the player's progress.
TEST(RunReport, StoredSettingsAreWhatIsOnDiskAndASaveThatFailedIsSaid) {
    Testing::Harness h;
    const std::filesystem::path dir = h.dataDir.path() / "data";
    std::filesystem::create_directories(dir / Engine::SettingsStore::kLockName);  // no copy can lock the folder
    Testing::WriteFile(dir / Engine::SettingsStore::kFileName, Engine::SettingsStore::Serialize({{"Gold_lowBits", 1000}}));
    Engine::StoredSettings::Open(dir);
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
    EXPECT_TRUE(Engine::StoredSettings::Flush());
    const nlohmann::json saved = Player::BuildReport({});
    EXPECT_EQ(saved["storedSettings"]["Gold_lowBits"], 87);
    EXPECT_EQ(saved["storedSettingsSaved"], true);
    EXPECT_FALSE(saved.contains("storedSettingsProblem"));
    Engine::StoredSettings::Close();
}
