/*
 * Exercises the settings store through real files in a temporary directory: what a save writes,
 * what a load accepts, and what happens when either fails. The usual path is Open, then Set or
 * Delete calls that change memory alone, then Flush, after which a second store opens the same
 * directory and shows what reached the disk. Damaged texts are fed either straight to the parser
 * or through Open, which has to report them, move them aside and carry on with defaults. The last
 * part forks writer processes, kills them at random moments and compares the surviving file with
 * the values each step should have produced.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <signal.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "Files.h"
#include "Harness.h"
#include "engine/settings/StoredSettings.h"

using namespace Engine;
namespace fs = std::filesystem;
using Testing::FilesStartingWith;
using Testing::ReadFile;
using Testing::WriteFile;

namespace {

// A settings text with a correct end line around arbitrary entry lines.
std::string WithEndLine(const std::string& body, size_t count) {
    std::string text = "brightkeep-settings 1\n" + body;
    char end[64];
    // The checksum covers the header and the body but not the end line itself. Because it is
    // computed here, a test text can be wrong in one respect only, such as a count of 2 over one
    // entry, and still pass the checksum test.
    std::snprintf(end, sizeof end, "end %zu %08x\n", count, static_cast<unsigned>(SettingsStore::Checksum(text)));
    return text + end;
}

}  // namespace

TEST(StoredSettings, AFreshDirectoryReadsDefaultsAndFlushedValuesAreReadBack) {
    Testing::Harness h;
    SettingsStore store;
    EXPECT_TRUE(store.Open(h.dataDir.path() / "sub"));
    EXPECT_EQ(store.GetInt("MaxWave", 5), 5);
    EXPECT_FALSE(store.HasKey("MaxWave"));
    EXPECT_TRUE(store.Flush());  // nothing changed: nothing written
    EXPECT_FALSE(fs::exists(store.filePath()));

    store.SetInt("MaxWave", 10);
    // This is 3000000000 stored as a signed 32-bit value: 3000000000 - 4294967296 = -1294967296. A
    // low half with its top bit set has to survive the text form with its sign.
    store.SetInt("Gold_lowBits", -1294967296);
    store.SetInt("Gold_highBits", 0);
    store.SetInt("Min", INT32_MIN);
    store.SetInt("Max", INT32_MAX);
    EXPECT_TRUE(store.HasUnflushedChanges());
    ASSERT_TRUE(store.Flush());
    EXPECT_FALSE(store.HasUnflushedChanges());

    SettingsStore again;
    EXPECT_TRUE(again.Open(h.dataDir.path() / "sub"));
    EXPECT_EQ(again.GetInt("MaxWave", 5), 10);
    EXPECT_EQ(again.GetInt("Gold_lowBits"), -1294967296);
    EXPECT_EQ(again.GetInt("Min"), INT32_MIN);
    EXPECT_EQ(again.GetInt("Max"), INT32_MAX);
    // Keys come back in byte order, not in the order they were set, so Max sorts before MaxWave
    // and both before Min.
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"Gold_highBits", "Gold_lowBits", "Max", "MaxWave", "Min"}));
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST(StoredSettings, DeletedKeysAreGoneAfterFlushAndUnknownKeysAreKept) {
    Testing::Harness h;
    {
        SettingsStore older;  // a later build's keys, say
        older.Open(h.dataDir.path());
        older.SetInt("FutureFeature", 42);
        older.SetInt("Wave", 3);
        older.SetInt("Obsolete", 1);
        ASSERT_TRUE(older.Flush());
    }
    // This store sets only Wave and deletes Obsolete. FutureFeature has to survive because Flush
    // writes everything that Open loaded, not just the keys touched in this session.
    SettingsStore store;
    store.Open(h.dataDir.path());
    store.SetInt("Wave", 4);
    store.DeleteKey("Obsolete");
    ASSERT_TRUE(store.Flush());

    SettingsStore check;
    check.Open(h.dataDir.path());
    EXPECT_EQ(check.GetInt("FutureFeature"), 42);
    EXPECT_EQ(check.GetInt("Wave"), 4);
    EXPECT_FALSE(check.HasKey("Obsolete"));
}

TEST(StoredSettings, KeysWithAnyCharactersRoundTrip) {
    Testing::Harness h;
    // Each key collides with some part of the text format: the = separator, the newline that ends
    // an entry, a percent sign, bytes outside ASCII, and a key that reads like an end line. The
    // hex escape before the t stops there because t is not a hex digit.
    const std::vector<std::string> keys = {"with space", "a=b", "100%", "line\nbreak", "\xc3\xa9t\xc3\xa9", "end 3 0"};
    SettingsStore store;
    store.Open(h.dataDir.path());
    // Values start at 1 and the read below defaults to -1, so neither a lost key nor two swapped
    // ones can pass unnoticed.
    for (size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int32_t>(i) + 1);
    ASSERT_TRUE(store.Flush());
    SettingsStore check;
    EXPECT_TRUE(check.Open(h.dataDir.path()));
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(check.GetInt(keys[i], -1), static_cast<int32_t>(i) + 1) << keys[i];
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST(StoredSettings, EveryCutOfAFileIsRejected) {
    SettingsStore::Entries entries{{"Gold_lowBits", 6000}, {"Gold_highBits", 0}, {"TutorialPassed", 1}};
    const std::string text = SettingsStore::Serialize(entries);
    SettingsStore::Entries parsed;
    ASSERT_EQ(SettingsStore::Parse(text, parsed), "");
    EXPECT_EQ(parsed, entries);
    // The loop runs from the empty text up to the text without its last byte, so even a file that
    // lacks nothing but the final newline has to be refused.
    for (size_t cut = 0; cut < text.size(); ++cut)
        EXPECT_NE(SettingsStore::Parse(text.substr(0, cut), parsed), "") << "a file cut at byte " << cut << " was accepted";
    for (size_t i = 0; i < text.size(); ++i) {
        std::string flipped = text;
        // Flipping this bit often leaves a plausible character: the digit 0 becomes 4 and the
        // letter a becomes e. Changed values and changed checksum digits therefore have to be
        // caught by comparison, not just by the syntax.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x04);
        EXPECT_NE(SettingsStore::Parse(flipped, parsed), "") << "a flipped byte at " << i << " was accepted";
    }
}

// Each case: the file's contents, and a word the report must contain.
struct CorruptCase {
    // Also becomes the suffix of the generated test name, where gtest accepts only letters, digits
    // and underscores.
    const char* name;
    std::string text;
    // A fragment of the log line, not the whole of it; rewording a parser message means updating
    // the matching case.
    const char* reason;
};
// Found by gtest through argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptFile : public ::testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptFile, IsReportedOnceKeptAsideAndTheStoreStartsFromDefaults) {
    Testing::Harness h;
    const fs::path file = h.dataDir.path() / SettingsStore::kFileName;
    WriteFile(file, GetParam().text);

    SettingsStore store;
    EXPECT_FALSE(store.Open(h.dataDir.path()));
    // Fatal on purpose: the next line takes the last log entry, which has to exist.
    ASSERT_EQ(h.log.Errors(), 1);
    const std::string& line = h.log.Lines().back().text;
    EXPECT_NE(line.find(file.string()), std::string::npos) << line;
    EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
    EXPECT_EQ(store.GetInt("Gold_lowBits", 7), 7);
    EXPECT_TRUE(store.entries().empty());

    // The search goes by prefix because the rest of the name is chosen by the store.
    auto aside = FilesStartingWith(h.dataDir.path(), std::string(SettingsStore::kFileName) + ".corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(ReadFile(aside[0]), GetParam().text);  // kept byte for byte
    EXPECT_NE(line.find(aside[0].string()), std::string::npos) << line;

    // The game goes on from defaults and saves a fresh file beside the kept one.
    store.SetInt("Gold_lowBits", 100);
    ASSERT_TRUE(store.Flush());
    SettingsStore next;
    EXPECT_TRUE(next.Open(h.dataDir.path()));
    EXPECT_EQ(next.GetInt("Gold_lowBits"), 100);
    // Still one: opening the freshly saved file must neither move it aside nor log a second error.
    EXPECT_EQ(FilesStartingWith(h.dataDir.path(), std::string(SettingsStore::kFileName) + ".corrupt-").size(), 1u);
    EXPECT_EQ(h.log.Errors(), 1);
}

// Each text fails at a different check. In Truncated the header takes 22 bytes and the first entry
// with its newline 18, so cutting at 40 leaves whole lines and only the end line is missing.
// OutOfRange uses 2 to the power 32, which would turn into 0 if it were merely truncated to 32
// bits. The cases built with WithEndLine carry a matching checksum, so the reason reported is the
// intended one.
INSTANTIATE_TEST_SUITE_P(
    StoredSettings, CorruptFile,
    ::testing::Values(
        CorruptCase{"Garbage", "\x01\x02 not a settings file at all", "not a Brightkeep settings file"},
        CorruptCase{"Empty", "", "not a Brightkeep settings file"},
        CorruptCase{"Truncated", SettingsStore::Serialize({{"Gold_lowBits", 6000}, {"Wave", 3}}).substr(0, 40), "ends early"},
        CorruptCase{"ChecksumMismatch", "brightkeep-settings 1\nGold_lowBits=6001\nend 1 00000000\n", "checksum"},
        CorruptCase{"DuplicateKey", WithEndLine("Wave=1\nWave=2\n", 2), "duplicate key"},
        CorruptCase{"OutOfRange", WithEndLine("Wave=4294967296\n", 1), "32-bit range"},
        CorruptCase{"NotAnInteger", WithEndLine("Wave=three\n", 1), "not an integer"},
        CorruptCase{"WrongCount", WithEndLine("Wave=1\n", 2), "end line says"}),
    [](const ::testing::TestParamInfo<CorruptCase>& info) { return std::string(info.param.name); });

TEST(StoredSettings, AnUnreadableFileIsReportedAndMovedAsideToo) {
    Testing::Harness h;
    const fs::path file = h.dataDir.path() / SettingsStore::kFileName;
    fs::create_directory(file);  // reading a directory fails even as root
    SettingsStore store;
    EXPECT_FALSE(store.Open(h.dataDir.path()));
    ASSERT_EQ(h.log.Errors(), 1);
    EXPECT_NE(h.log.Lines().back().text.find("cannot be read"), std::string::npos);
    EXPECT_EQ(FilesStartingWith(h.dataDir.path(), std::string(SettingsStore::kFileName) + ".corrupt-").size(), 1u);
    // A save to the same path works only once the directory has been moved out of the way.
    store.SetInt("Wave", 2);
    EXPECT_TRUE(store.Flush());
}

TEST(StoredSettings, AFailedFlushIsReportedOnceUntilASaveSucceeds) {
    Testing::Harness h;
    // A regular file stands where a parent directory is needed, which makes creation fail whatever
    // the user's permissions are.
    const fs::path blocker = h.dataDir.path() / "file-not-dir";
    WriteFile(blocker, "x");
    SettingsStore store;
    store.Open(blocker / "data");  // the directory can never be created
    store.SetInt("Wave", 2);
    EXPECT_FALSE(store.Flush());
    store.SetInt("Wave", 3);
    EXPECT_FALSE(store.Flush());
    EXPECT_EQ(h.log.Errors(), 1);
    EXPECT_NE(h.log.Lines().back().text.find("could not be saved"), std::string::npos);
    EXPECT_TRUE(store.HasUnflushedChanges());
    EXPECT_EQ(store.GetInt("Wave"), 3);  // memory still holds the game's values
}

TEST(StoredSettings, TheFacadeUsesTheChosenDirectoryAndCloseDropsUnflushedChanges) {
    Testing::Harness h;
    StoredSettings::Open(h.dataDir.path());
    EXPECT_EQ(StoredSettings::Directory(), h.dataDir.path());
    StoredSettings::SetInt("TutorialPassed", 1);
    ASSERT_TRUE(StoredSettings::Flush());
    StoredSettings::SetInt("Gems_lowBits", 40);  // never flushed
    // Close does not save: the gems value set just before it is missing after the next Open, while
    // the flushed key is there.
    StoredSettings::Close();
    StoredSettings::Open(h.dataDir.path());
    EXPECT_EQ(StoredSettings::GetInt("TutorialPassed"), 1);
    EXPECT_FALSE(StoredSettings::HasKey("Gems_lowBits"));
    EXPECT_EQ(StoredSettings::AllEntries(), (std::vector<std::pair<std::string, int32_t>>{{"TutorialPassed", 1}}));
    StoredSettings::Close();
}

TEST(StoredSettings, TheDefaultDirectoryFollowsXdgDataHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // The values are copied because setenv may invalidate what getenv returned. Afterwards the old
    // pointers serve only to tell an unset variable from an empty one.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    ::setenv("HOME", "/home/p", 1);
    EXPECT_EQ(StoredSettings::DefaultDirectory(), fs::path("/x/data/brightkeep"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);  // the XDG rules ignore relative paths
    EXPECT_EQ(StoredSettings::DefaultDirectory(), fs::path("/home/p/.local/share/brightkeep"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(StoredSettings::DefaultDirectory(), fs::path("/home/p/.local/share/brightkeep"));
    // Needs no else branch, unlike HOME, because the variable has already been unset above.
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
    else ::unsetenv("HOME");
}

TEST(StoredSettings, ATempFileLeftByAKilledWriterIsRemovedAndNeverRead) {
    Testing::Harness h;
    // Forking a child and reaping it yields a process id that belonged to a real process and is no
    // longer running. The child leaves through _exit so that it does not run the test program's
    // exit handlers.
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string prefix = std::string(SettingsStore::kFileName) + ".tmp-";
    const fs::path stale = h.dataDir.path() / (prefix + std::to_string(dead));
    // The parent of the test process stands in for another writer that is still alive.
    const fs::path live = h.dataDir.path() / (prefix + std::to_string(::getppid()));
    WriteFile(stale, "brightkeep-settings 1\nWave=9\n");
    WriteFile(live, "brightkeep-settings 1\nWave=9\n");
    SettingsStore store;
    EXPECT_TRUE(store.Open(h.dataDir.path()));
    EXPECT_FALSE(store.HasKey("Wave"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));  // its writer may still be running
}

// ---- crash safety: kill a writer at random moments ------------------------------------------

namespace {

// The whole store after the writer's step `i` (0 = nothing written yet). Every
// key is rewritten each step, and one key comes and goes, so any mix of two
// steps' files is detectable.
SettingsStore::Entries ExpectedAfterStep(int32_t i) {
    SettingsStore::Entries e;
    if (i == 0) return e;
    e["Counter"] = i;
    // Neighbouring steps differ by 7 in every one of these keys. At step 2, Key_0 is 14 and
    // Key_299 is 313; at step 3 they are 21 and 320.
    for (int k = 0; k < 300; ++k) e["Key_" + std::to_string(k)] = i * 7 + k;
    if (i % 2 == 0) e["EvenOnly"] = i;
    return e;
}

// Sent as raw bytes between two processes of the same program, so layout and padding agree. It is
// far smaller than the pipe's atomic write limit, so a kill cannot leave half a message behind.
struct Message {
    char kind;  // 'S' about to flush step i, 'F' flush of step i returned
    int32_t step;
};

// Body of the forked child. It leaves only through _exit or the kill, never by returning into the
// test, and the exit codes tell a failed open (2), flush (3) and pipe write (4) apart.
[[noreturn]] void RunWriter(const fs::path& dir, int fd) {
    SettingsStore store;
    if (!store.Open(dir)) ::_exit(2);
    // Continues from the step found in the file, so progress adds up over the rounds.
    for (int32_t i = store.GetInt("Counter", 0) + 1;; ++i) {
        for (const auto& [k, v] : ExpectedAfterStep(i)) store.SetInt(k, v);
        if (i % 2 != 0) store.DeleteKey("EvenOnly");
        Message start{'S', i};
        // The start message has to go out before Flush and the other one after it. Otherwise the
        // file could hold a step the parent has never heard of, or lack one it was told is saved.
        if (::write(fd, &start, sizeof start) != sizeof start) ::_exit(4);
        if (!store.Flush()) ::_exit(3);
        Message done{'F', i};
        if (::write(fd, &done, sizeof done) != sizeof done) ::_exit(4);
    }
}

}  // namespace

TEST(StoredSettings, AKilledWriterAlwaysLeavesAReadableFileWithTheLastFlushedValues) {
    Testing::Harness h;
    // The fixed seed repeats the same waits and delays on each run; where a kill lands still
    // depends on scheduling.
    std::mt19937 rng(12345);
    int32_t lastFlushed = 0;
    int roundsThatKilledMidFlush = 0;
    const int kRounds = 120;
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Each side closes the pipe end it does not use. The parent must drop its write end, or
        // the draining loop below would never see the end of the stream.
        if (child == 0) {
            ::close(fds[0]);
            RunWriter(h.dataDir.path(), fds[1]);
        }
        ::close(fds[1]);
        // Let it get some way (0-5 messages), then kill it 0-300 µs later.
        const int waitMessages = static_cast<int>(rng() % 6);
        int32_t lastStarted = lastFlushed;
        auto take = [&](const Message& m) {
            if (m.kind == 'S') lastStarted = m.step;
            if (m.kind == 'F') lastFlushed = m.step;
        };
        for (int n = 0; n < waitMessages; ++n) {
            Message m{};
            if (::read(fds[0], &m, sizeof m) != sizeof m) break;
            take(m);
        }
        ::usleep(static_cast<useconds_t>(rng() % 300));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;
        // Messages written before the kill stay buffered in the pipe. They have to be read before
        // judging the file, since one of them may confirm a newer flush.
        Message m{};
        while (::read(fds[0], &m, sizeof m) == sizeof m) take(m);
        ::close(fds[0]);

        SettingsStore check;
        ASSERT_TRUE(check.Open(h.dataDir.path())) << "round " << round << ": " << h.log.Lines().back().text;
        const bool matchesFlushed = check.entries() == ExpectedAfterStep(lastFlushed);
        // With step 7 confirmed and step 8 announced, the file may hold either: the kill can land
        // after the save took effect but before its message was sent.
        const bool matchesInFlight = lastStarted > lastFlushed && check.entries() == ExpectedAfterStep(lastStarted);
        ASSERT_TRUE(matchesFlushed || matchesInFlight)
            << "round " << round << ": file holds Counter=" << check.GetInt("Counter", 0) << ", last flushed "
            << lastFlushed << ", last started " << lastStarted;
        if (lastStarted > lastFlushed) ++roundsThatKilledMidFlush;
        // Without this, a next writer killed before its first message would leave step 8 in the
        // file while the test still expected step 7.
        if (matchesInFlight) lastFlushed = lastStarted;  // the next writer continues from the file
    }
    // Covers the parent's opens only; a child logs into its own copy of the harness.
    EXPECT_EQ(h.log.Errors(), 0);
    EXPECT_TRUE(FilesStartingWith(h.dataDir.path(), std::string(SettingsStore::kFileName) + ".corrupt-").empty());
    EXPECT_GT(lastFlushed, kRounds / 2) << "the writers made too little progress for the test to mean much";
    EXPECT_GT(roundsThatKilledMidFlush, 0) << "no kill landed inside a flush";
    // Temp files of killed writers are cleaned up by the next Open.
    EXPECT_LE(FilesStartingWith(h.dataDir.path(), std::string(SettingsStore::kFileName) + ".tmp-").size(), 1u);
}
