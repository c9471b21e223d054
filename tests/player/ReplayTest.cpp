// A recorded run plays back exactly: headless and in a window, the replay's
// report is the recording's, frame for frame; a replay of another build or
// a cut-short file is refused with a message saying why.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "Harness.h"
#include "PlayedReport.h"
#include "engine/platform/Window.h"
#include "player/Play.h"
#include "player/Replay.h"

namespace {

std::string Exe() {
    const char* e = std::getenv("BRIGHTKEEP_EXE");
    return e ? e : BRIGHTKEEP_EXE_PATH;
}

std::string Slurp(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Replay, ARecordedAutoplayPlaysBackExactlyHeadlessAndInAWindow) {
    Testing::TempDir dir;
    const std::string file = (dir.path() / "run.replay").string();
    // From a fresh store: the tutorial's lessons, taps and a merge, all recorded.
    Player::Options record;
    record.headless = true;
    record.autoplay = true;
    record.seed = 6;
    record.seconds = 20.0;
    record.recordFile = file;
    const nlohmann::json recorded = Testing::PlayedReport(record, {});
    ASSERT_TRUE(recorded.is_object());
    ASSERT_GT(recorded["taps"]["accepted"].get<int>(), 5) << "there is input to play back";

    Player::Recording r;
    std::string error;
    ASSERT_TRUE(Player::ReadRecording(file, r, error)) << error;
    EXPECT_EQ(r.seed, 6u);
    EXPECT_EQ(r.frames, recorded["frames"].get<int64_t>());
    EXPECT_GT(r.events.size(), 20u);

    Player::Options replay;
    replay.headless = true;
    replay.replayFile = file;
    const nlohmann::json headless = Testing::PlayedReport(replay, {});
    EXPECT_EQ(headless, recorded) << "replayed:\n" << headless.dump(1) << "\nrecorded:\n" << recorded.dump(1);

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string why;
    if (!Engine::Window::DisplayAvailable(why)) GTEST_SKIP() << why;
    // A window at uneven frame times, fast or late.
    const double frameTimes[] = {0.007, 0.016, 0.033, 0.05};
    size_t next = 0;
    Player::PlayHooks hooks;
    hooks.frameSeconds = [&] { return frameTimes[next++ % std::size(frameTimes)]; };
    replay.headless = false;
    const nlohmann::json windowed = Testing::PlayedReport(replay, hooks);
    EXPECT_EQ(windowed, recorded) << "in a window:\n" << windowed.dump(1);
}

TEST(Replay, AReplayOfAnotherBuildOrCutShortIsRefusedWithItsReason) {
    Testing::TempDir dir;
    const std::string file = (dir.path() / "run.replay").string();
    const std::string run = Exe() + " --headless --autoplay --seed 2 --seconds 5 --data-dir " + dir.str() + " --record " + file + " 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::string text = Slurp(file);
    const size_t build = text.find("\"build\":\"");
    ASSERT_NE(build, std::string::npos);

    struct Case {
        const char* story;
        std::string content;
        const char* says;
    };
    std::string otherBuild = text;
    otherBuild.replace(build + 9, 16, "0123456789abcdef");
    const Case cases[] = {
        {"another build", otherBuild, "was recorded by another build"},
        {"cut short", text.substr(0, text.rfind("end ")), "cut short"},
        {"not a replay", "hello\n", "not a replay"},
    };
    for (const Case& c : cases) {
        const std::string bad = (dir.path() / "bad.replay").string();
        std::ofstream(bad) << c.content;
        FILE* p = popen((Exe() + " --headless --replay " + bad + " 2>&1").c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.story << ": " << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.story << ": " << out;
    }
    // And the recording itself plays.
    EXPECT_EQ(std::system((Exe() + " --headless --replay " + file + " >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
