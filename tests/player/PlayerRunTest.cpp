// Runs the real executable headless and reads its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "Harness.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/PrefsCenter.h"

namespace {

std::string Exe() {
    const char* e = std::getenv("BRIGHTKEEP_EXE");
    return e ? e : BRIGHTKEEP_EXE_PATH;
}

// A status of -1 means the command could not be started or did not exit normally. Real exit
// statuses run from 0 to 255, so the two cannot be confused.
struct RunResult {
    int status = -1;
    std::string out;
};

// Runs the command through the shell and collects what it prints until the pipe closes.
RunResult RunCommand(const std::string& cmd) {
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // Called after the output has ended, so the child is never left blocked on a full pipe; pclose
    // then waits for it and gives its wait status.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The arguments reach the shell unquoted, so callers must quote where needed: '' passes an empty
// argument. Stderr is joined to the output the tests search.
RunResult RunPlayer(const std::string& args) { return RunCommand(Exe() + " " + args + " 2>&1"); }

// Does not throw: a missing or malformed file gives a discarded value, for which is_object() is
// false. Callers assert that before they index into the report.
nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str(), nullptr, false);
}

}  // namespace

TEST(PlayerRun, HeadlessFramesWriteTheReportWithItsKeys) {
    // Past the tutorial, whose first lesson would hold the game still.
    Testing::TempDir dir;
    // The test process writes the setting into the same directory that the run gets as --data-dir.
    // It closes the store before the run starts, so the executable opens it with the flag in
    // place.
    Engine::StoredSettings::Open(dir.path());
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    Engine::StoredSettings::Close();
    const auto report = dir.path() / "report.json";
    RunResult r = RunPlayer("--headless --frames 90 --seed 3 --data-dir " + dir.str() + " --report " + report.string());
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json j = ReadJson(report);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["frames"], 90);
    // The game steps 60 frames a second when headless: 90 / 60 = 1.5.
    EXPECT_NEAR(j["gameSeconds"].get<double>(), 1.5, 1e-3);
    for (const char* key : {"wallSeconds", "scenes", "matches", "wavesWon", "spawned", "taps", "mana", "merges", "gold",
                            "gems", "upgrades", "peakPlaceables", "frameUpdateMs", "errorsLogged", "storedSettings"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["scenes"][0], "Boot");
    EXPECT_EQ(j["errorsLogged"], 0) << r.out;
    EXPECT_TRUE(j["frameUpdateMs"].contains("p99"));
    // The slowest frame of the run is named with what it was doing.
    const nlohmann::json& slowest = j["frameUpdateMs"]["slowest"];
    EXPECT_TRUE(slowest["cause"].is_string()) << slowest;
    // The frame named as slowest cannot take longer than the maximum; the small margin leaves room
    // for rounding in the report.
    EXPECT_LE(slowest["ms"].get<double>(), j["frameUpdateMs"]["max"].get<double>() + 1e-3);
    EXPECT_GT(j["peakResidentMiB"].get<double>(), 0);
    EXPECT_TRUE(j["waves"].contains("longestSeconds"));
}

// The fresh data directory has no tutorial flag and nothing presses anything, so the lesson stays
// open. The run must still end by itself; if it hung, `timeout` would turn that into status 124.
TEST(PlayerRun, AHeadlessRunNobodyPlaysEndsWhileTheTutorialWaitsWithTheGameFrozen) {
    Testing::TempDir dir;
    const auto report = dir.path() / "report.json";
    RunResult r = RunCommand("timeout 120 " + Exe() + " --headless --seconds 4 --data-dir " + dir.str() + " --report " +
                             report.string() + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json j = ReadJson(report);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["scenes"].back(), "Tutorial");
    // The run stopped after its 4 seconds although game time fell short of them, so --seconds
    // cannot be counting game time.
    EXPECT_LT(j["gameSeconds"].get<double>(), 4.0) << "the first lesson froze the game";
    EXPECT_EQ(j["errorsLogged"], 0) << r.out;
}

// Starts from an empty data directory and without --scene, which is what leads to the Tutorial
// scene.
TEST(PlayerRun, ABareAutoplayRunOpensTheTutorialTapsAndMergesThroughThePointer) {
    Testing::TempDir dir;
    const auto report = dir.path() / "report.json";
    RunResult r = RunPlayer("--headless --autoplay --seconds 40 --seed 9 --data-dir " + dir.str() + " --report " + report.string());
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json j = ReadJson(report);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["scenes"], nlohmann::json::array({"Boot", "GlobalManagers", "Tutorial"}));
    const int taps = j["spawned"]["player"]["tap"].get<int>();
    EXPECT_GT(taps, 20) << "about one a second, as the mana refills";
    EXPECT_EQ(j["taps"]["accepted"], taps) << "every accepted tap placed one warrior";
    // A warrior placed by a tap costs one mana, so 25 taps must have spent exactly 25.
    EXPECT_DOUBLE_EQ(j["mana"]["spent"].get<double>(), taps);
    EXPECT_GT(j["spawned"]["player"]["idle"].get<int>(), 0);
    EXPECT_GE(j["spawned"]["opponent"].get<int>(), 5);
    EXPECT_GT(j["merges"]["player"].get<int>(), 0) << "it drags equal warriors onto each other";
    EXPECT_EQ(j["errorsLogged"], 0) << r.out;
}

TEST(PlayerRun, TheAutoplayerBuysTheActiveLevelsItsGoldAffords) {
    // Past the tutorial the opponent's castle holds out, so the kills pay gold to spend.
    Testing::TempDir dir;
    // Stored before the run, as in the first test, since a fresh directory would open the tutorial
    // instead.
    Engine::StoredSettings::Open(dir.path());
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    Engine::StoredSettings::Close();
    const auto report = dir.path() / "report.json";
    RunResult r = RunPlayer("--headless --autoplay --seconds 20 --seed 9 --data-dir " + dir.str() + " --report " + report.string());
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json j = ReadJson(report);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_GT(j["gold"]["spent"].get<int64_t>(), 0);
    // A key that is absent counts as level 1, so a value above 2 means at least two levels were
    // bought.
    EXPECT_GT(j["storedSettings"].value("InfantryActiveLevel", 1), 2) << "the warrior card, the one unlocked";
    EXPECT_GT(j["spawned"]["player"]["tap"].get<int>(), 5) << "and it still taps the field";
    EXPECT_EQ(j["errorsLogged"], 0) << r.out;
}

TEST(PlayerRun, TheAutoplayerSpendsGemsOnTheUpgradeScreenAndGoesBackToTheBattle) {
    // Past the tutorial, with gems for an unlock and an idle level saved from an earlier run.
    Testing::TempDir dir;
    Engine::StoredSettings::Open(dir.path());
    Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(true);
    // 1000 gems cover the unlock and the idle level checked below, 465 together, and leave 535
    // over.
    Corvalis::Scripts::Utils::PrefsCenter::SetGems(1000);
    Engine::StoredSettings::Close();
    const auto report = dir.path() / "report.json";
    RunResult r = RunPlayer("--headless --autoplay --seconds 20 --seed 4 --data-dir " + dir.str() + " --report " + report.string());
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json j = ReadJson(report);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_EQ(j["upgrades"]["unlocks"], 1) << "one visit in 20 s: the cheapest locked card";
    EXPECT_EQ(j["upgrades"]["idleLevels"], 1);
    const auto& stored = j["storedSettings"];
    EXPECT_EQ(stored.value("ArcherUnlocked", 0), 1) << "the archer's unlock is the cheapest";
    // Adds up the levels above the first over the four cards. One card at level 2 and three at
    // level 1 give 1, whichever card it was; absent keys count as level 1.
    int idleLevelsAboveOne = 0;
    for (const char* key : {"InfantryIdleLevel", "ArcherIdleLevel", "MageIdleLevel", "CavalryIdleLevel"})
        idleLevelsAboveOne += stored.value(key, 1) - 1;
    EXPECT_EQ(idleLevelsAboveOne, 1);
    // The unlock and the idle level cost 465 gems together, so at least that much must have been
    // spent.
    EXPECT_GE(j["gems"]["spent"].get<int64_t>(), 300 + 165);
    EXPECT_GT(j["spawned"]["player"]["tap"].get<int>(), 5) << "back on the battle canvas, where the field takes taps";
    EXPECT_EQ(j["errorsLogged"], 0) << r.out;
}

// Status 2 marks a command line that was refused, as opposed to 1 for a run that started and
// failed. The run should stop at its flags, so no data directory is passed.
TEST(PlayerRun, BadFlagsPrintUsageAndExitTwo) {
    RunResult r = RunPlayer("--headless --frames many");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("usage: brightkeep"), std::string::npos);
    r = RunPlayer("--teleport");
    EXPECT_EQ(r.status, 2);
}

TEST(PlayerRun, AnUnknownStartSceneFailsWithItsName) {
    Testing::TempDir dir;
    RunResult r = RunPlayer("--headless --frames 5 --scene Nowhere --data-dir " + dir.str());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("Nowhere"), std::string::npos) << r.out;
}

TEST(PlayerRun, WithoutADisplayAWindowedRunSaysSoAndPointsToHeadless) {
    // Removing the three variables gives the same result on a desktop as on a machine without a
    // screen.
    RunResult r = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + Exe() + " --frames 5 2>&1");
    EXPECT_NE(r.status, 0);
    // -1 is RunCommand's mark for a command that did not exit normally, which must not pass for a
    // polite refusal.
    EXPECT_NE(r.status, -1);
    EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
}

TEST(PlayerRun, TheTestBattleFightsHeadlessAndReportsBlowsShotsAndDeaths) {
    Testing::TempDir dir;
    const auto report = dir.path() / "report.json";
    RunResult r = RunPlayer("--headless --scene TestBattle --seconds 60 --seed 5 --data-dir " + dir.str() + " --report " +
                            report.string());
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json j = ReadJson(report);
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["scenes"], nlohmann::json::array({"Boot", "GlobalManagers", "TestBattle"}));
    // The counts of both sides are added, so the test does not depend on which side lands the
    // blows, fires the shots or loses fighters.
    EXPECT_GT(j["blowsDealt"]["player"].get<int>() + j["blowsDealt"]["opponent"].get<int>(), 0);
    EXPECT_GT(j["projectilesFired"]["player"].get<int>() + j["projectilesFired"]["opponent"].get<int>(), 0);
    EXPECT_GT(j["died"]["player"].get<int>() + j["died"]["opponent"].get<int>(), 0);
    EXPECT_GT(j["peakPlaceables"].get<int>(), 2);
    EXPECT_EQ(j["errorsLogged"], 0) << r.out;
}

namespace {

// `{dir}` in a row's arguments stands for the row's own data directory.
std::string WithDir(std::string args, const std::string& dir) {
    // The search goes on behind the inserted text, so a directory whose own name held "{dir}"
    // could not make it loop. With "/t", "{dir}/a {dir}" becomes "/t/a /t". The 5 is the length of
    // "{dir}".
    for (size_t at = args.find("{dir}"); at != std::string::npos; at = args.find("{dir}", at + dir.size()))
        args.replace(at, 5, dir);
    return args;
}

}  // namespace

TEST(PlayerRun, FlagsThatCannotBeHonouredFailAndErrorsBeforeTheFirstFrameCount) {
    // The exit status and the logged errors are checked apart, because a run can log an error and
    // still end with 0, as the corrupt settings row does.
    struct Row {
        const char* what;
        const char* args;
        bool corruptSettings;
        int status;
        const char* needle;  // in the output
        int errorsLogged;    // in {dir}/report.json; < 0: no report expected
    };
    // 30 frames last half a second, so the moment asked for by --at 5 never comes. /dev/full is a
    // Linux device that fails writes with "No space left on device", which gives a full disk
    // without filling one.
    const Row rows[] = {
        {"a corrupt settings file counts", "--headless --frames 5 --data-dir {dir} --report {dir}/report.json", true, 0,
         "is corrupt", 1},
        {"--at past the run's end writes nothing and fails",
         "--headless --frames 30 --screenshot {dir}/shot.png --at 5 --data-dir {dir} --report {dir}/report.json", false, 1,
         "no screenshot was written", 1},
        {"a screenshot onto a full disk fails with the reason",
         "--headless --frames 5 --screenshot /dev/full --data-dir {dir} --report {dir}/report.json", false, 1,
         "/dev/full: cannot write the file (No space left on device)", 1},
        {"an empty --scene", "--headless --frames 5 --data-dir {dir} --scene ''", false, 2, "usage: brightkeep", -1},
        {"an empty --data-dir", "--headless --frames 5 --data-dir ''", false, 2, "usage: brightkeep", -1},
        {"an empty --report", "--headless --frames 5 --data-dir {dir} --report ''", false, 2, "usage: brightkeep", -1},
        {"an empty --content", "--headless --frames 5 --data-dir {dir} --content ''", false, 2, "usage: brightkeep", -1},
        {"a seed past 32 bits", "--headless --frames 5 --data-dir {dir} --seed 4294967296", false, 2, "4294967295", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Testing::TempDir dir;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the run reads it.
        if (row.corruptSettings) std::ofstream(dir.path() / "settings.txt") << "gold=plenty\n";
        RunResult r = RunPlayer(WithDir(row.args, dir.str()));
        EXPECT_EQ(r.status, row.status) << r.out;
        EXPECT_NE(r.out.find(row.needle), std::string::npos) << r.out;
        // Rows refused for their flags end before a report is written, so there is none to read.
        if (row.errorsLogged >= 0) {
            nlohmann::json j = ReadJson(dir.path() / "report.json");
            ASSERT_TRUE(j.is_object()) << r.out;
            EXPECT_EQ(j["errorsLogged"], row.errorsLogged) << r.out;
        }
        // Applies to the --at row alone: not even an empty picture may be left behind.
        if (std::string(row.args).find("shot.png") != std::string::npos) {
            EXPECT_FALSE(std::filesystem::exists(dir.path() / "shot.png"));
        }
    }
}

TEST(PlayerRun, BrokenContentFoundDuringTheBattleCountsInAHeadlessReport) {
    // The archers' arrow template loses its Projectile: each shot is a content
    // mistake, reported on a game channel that prints only in development builds.
    Testing::TempDir dir;
    // The run gets its own copy, so the content shared with the other tests stays as it is.
    const std::filesystem::path content = dir.path() / "content";
    std::filesystem::copy(BRIGHTKEEP_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    nlohmann::json arrow = ReadJson(content / "templates/arrow.json");
    ASSERT_TRUE(arrow.is_object());
    auto& components = arrow["components"];
    // remove_if moves the components that stay to the front and returns where they end; erase then
    // cuts off the rest.
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [](const nlohmann::json& c) { return c["type"] == "Projectile"; }),
                     components.end());
    std::ofstream(content / "templates/arrow.json") << arrow.dump(2);

    const auto report = dir.path() / "report.json";
    RunResult r = RunPlayer("--headless --scene TestBattle --seconds 40 --seed 5 --content " + content.string() +
                            " --data-dir " + dir.str() + " --report " + report.string());
    ASSERT_EQ(r.status, 0) << r.out;
    nlohmann::json j = ReadJson(report);
    ASSERT_TRUE(j.is_object()) << r.out;
    // No shot may be counted for either side, yet the run still ends with 0: a content mistake met
    // in the middle of a battle is logged and does not stop the game.
    EXPECT_EQ(j["projectilesFired"]["player"].get<int>() + j["projectilesFired"]["opponent"].get<int>(), 0);
    EXPECT_GT(j["errorsLogged"].get<int>(), 0) << "whether the channel printed or not, the errors count";
}

// Gives the key to a development run, then looks for it in the printed output and in all regular
// files below the data directory, the report included.
TEST(PlayerRun, TheAttributionKeyStaysOutOfTheOutputTheReportAndEveryFile) {
    Testing::TempDir dir;
    const std::string key = "Q7ZK2M9XW4T1R8BN5YC3VH6JD0LPFG2S";
    const auto report = dir.path() / "report.json";
    // The assignment in front of the command sets the variable for this run only, and keeps the
    // key off the executable's argument list.
    RunResult r = RunCommand("BRIGHTKEEP_ATTRIBUTION_KEY=" + key + " " + Exe() + " --headless --dev --scene TestBattle --frames 60 --data-dir " +
                             dir.str() + " --report " + report.string() + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find(key), std::string::npos) << "the key was printed";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        // Counted so that the search cannot pass just because there was nothing to search.
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str().find(key), std::string::npos) << entry.path();
    }
    EXPECT_GE(files, 2) << "the report and the analytics log at least";
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "analytics.jsonl")) << "analytics starts even when the boot moves on at once";
    nlohmann::json j = ReadJson(report);
    EXPECT_EQ(j["errorsLogged"], 0) << r.out;
}
