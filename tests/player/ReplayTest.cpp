// A recorded run plays back exactly: headless and in a window, the replay's
// report is the recording's, frame for frame. The file comes from outside:
// another build's recording, a cut-short or damaged one, or one whose fields
// leave their ranges is refused with the file's name and the reason, and the
// run exits with status 1 without playing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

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
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The exit status and everything printed of one run of the executable.
std::pair<int, std::string> RunExe(const std::string& args) {
    FILE* p = popen((Exe() + " " + args + " 2>&1").c_str(), "r");
    if (!p) return {-1, "popen failed"};
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Replay, ARecordedAutoplayPlaysBackExactlyHeadlessAndInAWindow) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string noWindow;
    const bool canOpenWindow = Engine::Window::DisplayAvailable(noWindow);
    struct Case {
        const char* story;
        const char* scene;
        double seconds;
        uint32_t seed;
    };
    // From a fresh store: the tutorial's lessons, taps and a merge; a battle
    // whose scene is downloaded first, which a window waits for as headless does.
    for (const Case& c : {Case{"the tutorial", "", 40.0, 6}, Case{"a downloaded battle", "G_Stone_Castle", 30.0, 11}}) {
        SCOPED_TRACE(c.story);
        Testing::TempDir dir;
        const std::string file = (dir.path() / "run.replay").string();
        Player::Options record;
        record.headless = true;
        record.autoplay = true;
        record.seed = c.seed;
        record.scene = c.scene;
        record.seconds = c.seconds;
        record.recordFile = file;
        const nlohmann::json recorded = Testing::PlayedReport(record, {});
        ASSERT_TRUE(recorded.is_object());
        ASSERT_GT(recorded["taps"]["accepted"].get<int>(), 5) << "there is input to play back";

        Player::Recording r;
        std::string error;
        ASSERT_TRUE(Player::ReadRecording(file, r, error)) << error;
        EXPECT_EQ(r.seed, c.seed);
        EXPECT_EQ(r.scene, c.scene);
        EXPECT_EQ(r.frames, recorded["frames"].get<int64_t>());
        EXPECT_GT(r.events.size(), 20u);

        // The whole report, less the wall clock's figures: waves, merges,
        // gold, gems, upgrades, placeables, the store at the end alike.
        Player::Options replay;
        replay.headless = true;
        replay.replayFile = file;
        const nlohmann::json headless = Testing::PlayedReport(replay, {});
        EXPECT_EQ(headless, recorded) << "replayed:\n" << headless.dump(1) << "\nrecorded:\n" << recorded.dump(1);

        if (!canOpenWindow) continue;
        // A window at uneven frame times, fast or late: the same frames all the same.
        const double frameTimes[] = {0.007, 0.016, 0.033, 0.05};
        size_t next = 0;
        Player::PlayHooks hooks;
        hooks.frameSeconds = [&] { return frameTimes[next++ % std::size(frameTimes)]; };
        replay.headless = false;
        const nlohmann::json windowed = Testing::PlayedReport(replay, hooks);
        EXPECT_EQ(windowed, recorded) << "in a window:\n" << windowed.dump(1);
    }
    if (!canOpenWindow) GTEST_SKIP() << "replayed headless only: " << noWindow;
}

// Every way a file can fail to be a whole recording of this build, read as
// the player reads it: refused with the file's name and the reason.
TEST(Replay, AFileThatIsNoWholeRecordingOfThisBuildIsRefusedWithItsReason) {
    Testing::TempDir dir;
    const std::string file = (dir.path() / "run.replay").string();
    Player::Recording made;
    made.build = "0123456789abcdef";
    made.seed = 9;
    made.screenWidth = 720;
    made.screenHeight = 1280;
    made.frames = 300;
    made.settings = {{"Gold_lowBits", 40}, {"TutorialPassed", 1}};
    Engine::PointerEvent down;
    down.kind = Engine::PointerEventKind::Down;
    down.source = 7;
    down.position = {360.25f, 400.5f};
    Engine::PointerEvent up = down;
    up.kind = Engine::PointerEventKind::Up;
    made.events = {{12, down}, {15, up}};
    std::string error;
    ASSERT_TRUE(Player::WriteRecording(made, file, error)) << error;
    Player::Recording back;
    ASSERT_TRUE(Player::ReadRecording(file, back, error)) << error;
    ASSERT_EQ(back.events.size(), 2u);
    EXPECT_EQ(back.events[0].frame, 12);
    EXPECT_EQ(back.events[0].event.position.x, 360.25f);
    EXPECT_EQ(back.settings, made.settings);

    const std::string text = Slurp(file);
    const size_t endLine = text.rfind("end ");
    const size_t firstEvent = text.find('\n') + 1;
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = text;
        const size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    struct Case {
        const char* story;
        std::string content;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "not a replay"},
        {"not a replay", "hello\nend 3\n", "not a replay"},
        {"cut before its closing line", text.substr(0, endLine), "cut short"},
        {"cut inside an event", text.substr(0, firstEvent + 5), "cut short"},
        {"cut inside the header", text.substr(0, 40), "not a replay"},
        {"an event's frame changed", replaced("12 d", "13 d"), "damaged"},
        {"a lost event", text.substr(0, firstEvent) + text.substr(text.find('\n', firstEvent) + 1), "damaged"},
        {"events out of order", replaced("15 u", "11 u"), "line 3"},
        {"a mouse button the input has not", replaced("12 d 7 0 0", "12 d 7 1 -4"), "line 2"},
        {"a pointer far off the screen", replaced("360.25", "3e300"), "line 2"},
        {"a frame past the run", replaced("15 u", "301 u"), "damaged"},
        {"a screen too large", replaced("[720,1280]", "[720,99999]"), "\"screen\""},
        {"a seed too large", replaced("\"seed\":9", "\"seed\":4294967296"), "\"seed\""},
        {"a setting out of the store's range", replaced("\"Gold_lowBits\":40", "\"Gold_lowBits\":9e99"), "Gold_lowBits"},
        {"a scene name leaving the content", replaced("\"scene\":\"\"", "\"scene\":\"../../x\""), "\"scene\""},
        {"another format", replaced("\"brightkeepReplay\":2", "\"brightkeepReplay\":7"), "another format"},
        {"more after the closing line", text + "1 d 0 0 0 1 1\n", "more follows"},
    };
    const std::string bad = (dir.path() / "bad.replay").string();
    for (const Case& c : cases) {
        std::ofstream(bad, std::ios::binary | std::ios::trunc) << c.content;
        Player::Recording r;
        std::string why;
        EXPECT_FALSE(Player::ReadRecording(bad, r, why)) << c.story;
        EXPECT_NE(why.find(bad), std::string::npos) << c.story << ": names the file: " << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.story << ": " << why;
    }
    Player::Recording r;
    EXPECT_FALSE(Player::ReadRecording(dir.str(), r, error)) << "a folder";
    EXPECT_FALSE(Player::ReadRecording((dir.path() / "none").string(), r, error)) << "no file";
}

// Written as the run goes: cut anywhere after a mark, the recording plays to
// that mark with the events it closed; damage before a mark is still refused.
TEST(Replay, ARecordingWrittenAsItGoesPlaysToItsLastWholeMark) {
    Testing::TempDir dir;
    const std::string file = (dir.path() / "run.replay").string();
    Player::Recording header;
    header.build = "0123456789abcdef";
    header.screenWidth = 720;
    header.screenHeight = 1280;
    Engine::PointerEvent down;
    down.kind = Engine::PointerEventKind::Down;
    down.position = {100.5f, 200.25f};
    std::vector<Engine::InputSystem::TimedEvent> events = {{5, down}, {70, down}, {130, down}};
    Player::RecordingWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(header, file, error)) << error;
    ASSERT_TRUE(writer.Mark(events, 60, error)) << error;
    ASSERT_TRUE(writer.Mark(events, 120, error)) << error;
    ASSERT_TRUE(writer.Close(events, 150, error)) << error;
    const std::string text = Slurp(file);

    Player::Recording whole;
    ASSERT_TRUE(Player::ParseRecording(text, file, whole, error)) << error;
    EXPECT_TRUE(whole.closed);
    EXPECT_EQ(whole.frames, 150);
    EXPECT_EQ(whole.events.size(), 3u);

    struct Cut {
        const char* story;
        size_t at;
        int64_t frames;
        size_t events;
    } cuts[] = {
        {"in the last events", text.find("130 d") + 3, 120, 2},
        {"just after the second mark", text.find('\n', text.find("\nmark 120") + 1) + 1, 120, 2},
        {"inside the second mark", text.find("\nmark 120") + 5, 60, 1},
    };
    for (const Cut& c : cuts) {
        Player::Recording r;
        ASSERT_TRUE(Player::ParseRecording(text.substr(0, c.at), file, r, error)) << c.story << ": " << error;
        EXPECT_FALSE(r.closed) << c.story;
        EXPECT_EQ(r.frames, c.frames) << c.story;
        EXPECT_EQ(r.events.size(), c.events) << c.story;
    }
    std::string damaged = text;
    damaged.replace(damaged.find("70 d"), 4, "71 d");
    Player::Recording r;
    EXPECT_FALSE(Player::ParseRecording(damaged, file, r, error));
    EXPECT_NE(error.find("damaged"), std::string::npos) << error;
}

// The executable's own word: another build's recording and a cut-short one
// end the run with status 1 and the reason; the recording itself plays.
TEST(Replay, ThePlayerRefusesAnotherBuildsRecordingAndPlaysItsOwn) {
    Testing::TempDir dir;
    const std::string file = (dir.path() / "run.replay").string();
    const auto [recorded, recordOut] =
        RunExe("--headless --autoplay --seed 2 --seconds 5 --data-dir " + dir.str() + " --record " + file);
    ASSERT_EQ(recorded, 0) << recordOut;
    // The same run as another build would have written it: whole and sound, but not this build's.
    Player::Recording r;
    std::string error;
    ASSERT_TRUE(Player::ReadRecording(file, r, error)) << error;
    r.build = r.build == "0123456789abcdef" ? "fedcba9876543210" : "0123456789abcdef";
    const std::string other = (dir.path() / "other.replay").string();
    ASSERT_TRUE(Player::WriteRecording(r, other, error)) << error;
    const auto [status, out] = RunExe("--headless --replay " + other);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find(other + " was recorded by another build"), std::string::npos) << out;

    const std::string cut = (dir.path() / "cut.replay").string();
    const std::string text = Slurp(file);
    std::ofstream(cut, std::ios::binary) << text.substr(0, text.find("\nmark ") + 1);
    const auto [cutStatus, cutOut] = RunExe("--headless --replay " + cut);
    EXPECT_EQ(cutStatus, 1) << cutOut;
    EXPECT_NE(cutOut.find(cut + ": "), std::string::npos) << cutOut;
    EXPECT_NE(cutOut.find("cut short"), std::string::npos) << cutOut;

    const auto [own, ownOut] = RunExe("--headless --replay " + file);
    EXPECT_EQ(own, 0) << ownOut;
}

// A recording run killed outright (a crash) leaves a recording that plays to
// its last mark: the marks before the kill are whole, the torn tail is left.
TEST(Replay, ARunKilledMidwayLeavesARecordingThatPlaysToItsLastMark) {
    Testing::TempDir dir;
    const std::string file = (dir.path() / "crash.replay").string();
    const std::string command = Exe() + " --headless --autoplay --seed 5 --seconds 100000 --data-dir " + dir.str() +
                                " --record " + file + " >/dev/null 2>&1";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    auto marks = [&] {
        const std::string text = Slurp(file);
        size_t n = 0;
        for (size_t at = text.find("\nmark "); at != std::string::npos; at = text.find("\nmark ", at + 1)) ++n;
        return n;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (marks() < 20 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
    ASSERT_GE(marks(), 20u);

    Player::Recording r;
    std::string error;
    ASSERT_TRUE(Player::ReadRecording(file, r, error)) << error;
    EXPECT_FALSE(r.closed);
    EXPECT_GE(r.frames, 19 * 60);
    const auto [played, out] = RunExe("--headless --replay " + file + " --report -");
    EXPECT_EQ(played, 0) << out;
    EXPECT_NE(out.find("stopped before its end"), std::string::npos) << out;
    EXPECT_NE(out.find("\"frames\": " + std::to_string(r.frames)), std::string::npos) << out;
}

}  // namespace
