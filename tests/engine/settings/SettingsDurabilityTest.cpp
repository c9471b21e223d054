// What makes a flushed setting survive: the syncs the writer thread makes
// (seen through a recording file-system seam, since a killed process cannot
// show a missing fsync), what a kill or a power cut may leave behind, and
// processes killed while they write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Files.h"
#include "Harness.h"
#include "KilledChild.h"
#include "engine/settings/SettingsFileOps.h"
#include "engine/settings/StoredSettings.h"

using namespace Engine;
namespace fs = std::filesystem;
using Testing::FilesStartingWith;
using Testing::ReadFile;
using Testing::WriteFile;

namespace {

// Records every call as "<op> <file name>" (directories by their own name),
// and can make syncs fail.
class RecordingOps : public SettingsFileOps {
public:
    int Open(const fs::path& path, int flags, mode_t mode) override {
        const int fd = SettingsFileOps::Open(path, flags, mode);
        Note("open " + path.filename().string());
        return fd;
    }
    bool Write(int fd, std::string_view data, const fs::path& what) override {
        Note("write " + what.filename().string());
        return SettingsFileOps::Write(fd, data, what);
    }
    // Notes the attempt before it may fail, so a test finds the call either way. The made-up
    // failure sets errno as a failed fsync would and never touches the real file.
    bool Sync(int fd, const fs::path& what) override {
        Note("sync " + what.filename().string());
        if (failSyncs) {
            errno = EIO;
            return false;
        }
        return SettingsFileOps::Sync(fd, what);
    }
    bool Close(int fd, const fs::path& what) override {
        Note("close " + what.filename().string());
        return SettingsFileOps::Close(fd, what);
    }
    bool Rename(const fs::path& from, const fs::path& to) override {
        Note("rename " + from.filename().string() + " " + to.filename().string());
        if (failRenames) {
            // EXDEV is what a rename across file systems reports. The real rename is skipped, so
            // the temp file stays and any old snapshot is left as it was.
            errno = EXDEV;
            return false;
        }
        return SettingsFileOps::Rename(from, to);
    }
    bool Remove(const fs::path& path) override {
        Note("remove " + path.filename().string());
        return SettingsFileOps::Remove(path);
    }

    // Returns a copy taken under the lock, because the writer thread may add calls while a test is
    // reading.
    std::vector<std::string> Calls() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _calls;
    }
    // Index of the first call equal to `call` at or after `from`; -1 if none.
    int Find(const std::string& call, int from = 0) const {
        // Each search copies the list anew, yet an index stays valid from one search to the next,
        // since calls are only ever appended. Clear ends that, so no index may be carried across
        // it.
        const auto calls = Calls();
        for (int i = from; i < static_cast<int>(calls.size()); ++i)
            if (calls[static_cast<size_t>(i)] == call) return i;
        return -1;
    }
    int LastIndexOf(const std::string& call) const {
        const auto calls = Calls();
        for (int i = static_cast<int>(calls.size()) - 1; i >= 0; --i)
            if (calls[static_cast<size_t>(i)] == call) return i;
        return -1;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(_mutex);
        _calls.clear();
    }
    std::string Dump() const {
        std::string out;
        for (const auto& c : Calls()) out += c + "\n";
        return out;
    }

    // Atomic because the test sets them on its own thread while the store's writer thread may be
    // reading them.
    std::atomic<bool> failSyncs{false};
    std::atomic<bool> failRenames{false};

private:
    void Note(std::string call) {
        std::lock_guard<std::mutex> lock(_mutex);
        _calls.push_back(std::move(call));
    }
    mutable std::mutex _mutex;
    std::vector<std::string> _calls;
};

// Gives each test a store folder inside the harness's data directory and a recorder. The tests
// make their stores as locals, so a store is gone before the recorder it points to. The order of
// the members matters: `dir` is built from `h`, and `dirName` from `dir`.
class Durability : public ::testing::Test {
protected:
    Testing::Harness h;
    fs::path dir = h.dataDir.path() / "store";
    // The recorder names a folder by its last part, so this is what a sync of the folder is logged
    // under.
    std::string dirName = dir.filename().string();
    // The snapshot is written under this name first, which carries the process id, and then
    // renamed into place.
    std::string temp = std::string(SettingsStore::kFileName) + ".tmp-" + std::to_string(::getpid());
    RecordingOps ops;
};

TEST_F(Durability, AFlushIsOneAppendAndTheWriterSyncsItAndTheNewSegmentsName) {
    SettingsStore store(&ops);
    store.Open(dir);
    store.SetInt("Gold_lowBits", 104);
    store.SetInt("Gold_highBits", 0);
    ASSERT_TRUE(store.Flush());
    const std::string segment = store.JournalPath(1).filename().string();
    const auto calls = ops.Calls();
    // On the main thread: the segment made once, and its header with the one line in a single write.
    const int line = ops.LastIndexOf("write " + segment);
    EXPECT_EQ(line, ops.Find("write " + segment)) << ops.Dump();
    EXPECT_EQ(ReadFile(dir / segment).substr(21), [] {
        std::string l;
        SettingsStore::EncodeJournalLine({{"Gold_highBits", 0}, {"Gold_lowBits", 104}}, l);
        return l;
    }()) << "in the file system when Flush returns";

    ASSERT_TRUE(store.WaitUntilDurable());
    const int synced = ops.Find("sync " + segment, line);
    ASSERT_GE(synced, 0) << "the appended line was never synced:\n" << ops.Dump();
    EXPECT_GE(ops.Find("sync " + dirName, synced), 0) << "the new segment's directory entry was never synced:\n"
                                                      << ops.Dump();

    // A later flush to the same segment needs its data synced, not the folder again.
    ops.Clear();
    store.SetInt("Gold_lowBits", 208);
    ASSERT_TRUE(store.Flush());
    ASSERT_TRUE(store.WaitUntilDurable());
    EXPECT_GE(ops.Find("sync " + segment, ops.Find("write " + segment)), 0) << ops.Dump();
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST_F(Durability, TheWriterSyncsWithoutBeingAskedAndAtClose) {
    {
        SettingsStore store(&ops);
        store.Open(dir);
        store.SetSyncDelay(std::chrono::milliseconds(20));
        store.SetInt("Wave", 2);
        ASSERT_TRUE(store.Flush());
        const std::string segment = store.JournalPath(1).filename().string();
        // Nobody waits: the writer's own deadline brings the sync.
        for (int i = 0; i < 500 && ops.Find("sync " + segment) < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(ops.Find("sync " + segment, ops.LastIndexOf("write " + segment)), 0) << ops.Dump();

        ops.Clear();
        // With the deadline an hour away, a sync seen from here on cannot come from the timer and
        // must come from closing.
        store.SetSyncDelay(std::chrono::hours(1));
        store.SetInt("Wave", 3);
        ASSERT_TRUE(store.Flush());
    }  // closed at once: the line must be safe before Close returns
    const int rename = ops.Find("rename " + temp + " " + SettingsStore::kFileName);
    ASSERT_GE(rename, 0) << "Close folds the journal into the snapshot:\n" << ops.Dump();
    EXPECT_GE(ops.Find("sync " + temp), 0);
    // Syncing after the rename would let a power cut leave the final name on a file whose data
    // never reached the disk.
    EXPECT_LT(ops.Find("sync " + temp), rename);
    // Opened without the recorder, as a new run would, to read what is really in the folder.
    SettingsStore check;
    check.Open(dir);
    EXPECT_EQ(check.GetInt("Wave"), 3);
}

// The order that makes a compaction power-safe: the new snapshot's data is on
// disk before the rename installs it, the rename is on disk before the
// journal it replaces is removed.
TEST_F(Durability, ACompactionSyncsTheSnapshotBeforeTheRenameAndTheFolderAfterIt) {
    {
        // Uses no recorder, so `ops` holds only the calls of the second store, whose order is
        // checked.
        SettingsStore older;  // unknown keys of another build, and a journal left by an earlier run
        older.Open(dir);
        older.SetInt("FutureFeature", 42);
        ASSERT_TRUE(older.Flush());
        older.SetSyncDelay(std::chrono::hours(1));
    }
    SettingsStore store(&ops);
    store.Open(dir);
    store.SetInt("Gems_lowBits", 51);
    ASSERT_TRUE(store.Flush());
    ASSERT_TRUE(store.CompactNow());
    const auto rename = ops.Find("rename " + temp + " " + SettingsStore::kFileName);
    ASSERT_GE(rename, 0) << ops.Dump();
    const int write = ops.LastIndexOf("write " + temp);
    const int syncFile = ops.LastIndexOf("sync " + temp);
    const int syncFolder = ops.Find("sync " + dirName, rename);
    // Comparing the last write with the last sync shows that no part of the snapshot was written
    // after it was synced.
    EXPECT_LT(write, syncFile) << ops.Dump();
    EXPECT_LT(syncFile, rename) << "the snapshot must be synced before it is renamed in:\n" << ops.Dump();
    EXPECT_GT(syncFolder, rename) << "the folder must be synced after the rename:\n" << ops.Dump();
    for (const auto& call : ops.Calls())
        if (call.rfind("remove settings.journal.", 0) == 0) {
            // Until the folder is synced, a power cut may undo the rename and bring back the old
            // snapshot, and then the journal is the only place with the newer values.
            EXPECT_GT(ops.Find(call), syncFolder) << "a journal went before the rename was safe:\n" << ops.Dump();
        }
    EXPECT_TRUE(FilesStartingWith(dir, SettingsStore::kJournalPrefix).empty());

    // The first store still has the folder open; a second one can read it all the same.
    SettingsStore check;
    check.Open(dir);
    EXPECT_EQ(check.GetInt("FutureFeature"), 42) << "unknown keys survive the compaction";
    EXPECT_EQ(check.GetInt("Gems_lowBits"), 51);
    EXPECT_GE(store.CompactionCount(), 1u);
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST_F(Durability, AFailedSyncIsReportedOnceOnTheMainThread) {
    SettingsStore store(&ops);
    store.Open(dir);
    ops.failSyncs = true;
    store.SetInt("Wave", 2);
    // Flush answers only for the append, so it succeeds here; the failed sync shows in
    // WaitUntilDurable.
    ASSERT_TRUE(store.Flush()) << "the line is in the file system";
    EXPECT_FALSE(store.WaitUntilDurable());
    store.SetInt("Wave", 3);
    store.Flush();
    EXPECT_FALSE(store.WaitUntilDurable());
    // Two waits failed but only one error is logged, so a disk that keeps failing does not fill
    // the log.
    EXPECT_EQ(h.log.Errors(), 1);
    EXPECT_TRUE(h.log.Contains("could not be made safe on disk"));
    ops.failSyncs = false;
    store.SetInt("Wave", 4);
    store.Flush();
    // The failure does not stick: once syncs work again, a new flush can become durable.
    EXPECT_TRUE(store.WaitUntilDurable());
}

TEST_F(Durability, ACompactionThatCannotInstallItsSnapshotLeavesTheJournalSyncedAndWhole) {
    SettingsStore store(&ops);
    store.Open(dir);
    store.SetSyncDelay(std::chrono::hours(1));  // only the compaction can make the line safe
    store.SetInt("Wave", 6);
    ASSERT_TRUE(store.Flush());
    const std::string segment = store.JournalPath(1).filename().string();
    ops.failRenames = true;
    EXPECT_FALSE(store.CompactNow());
    const int rename = ops.Find("rename " + temp + " " + SettingsStore::kFileName);
    ASSERT_GE(rename, 0) << ops.Dump();
    EXPECT_GE(ops.Find("sync " + segment, ops.LastIndexOf("write " + segment)), 0) << "the line was left unsynced:\n"
                                                                                   << ops.Dump();
    EXPECT_EQ(ops.Find("remove " + segment), -1) << "the journal went though no snapshot holds it";
    EXPECT_EQ(h.log.Errors(), 1);
    SettingsStore next;
    next.Open(dir);
    EXPECT_EQ(next.GetInt("Wave"), 6);
}

// A copy refused the lock saves nothing for the rest of its run: once the
// first is gone, its stale view would write over what the first saved.
TEST_F(Durability, ASecondRunningCopyNeverWritesOverWhatTheFirstSaved) {
    SettingsStore first, second;
    first.Open(dir);
    second.Open(dir);
    first.SetInt("Wave", 2);
    first.SetInt("Gems_lowBits", 12737);
    ASSERT_TRUE(first.Flush());
    second.SetInt("Wave", 9);
    EXPECT_FALSE(second.Flush());
    EXPECT_TRUE(h.log.Contains("another running copy of the game"));
    EXPECT_TRUE(second.HasUnflushedChanges());
    EXPECT_FALSE(second.CanSave());
    first.Close();
    second.SetInt("Gems_lowBits", 6567);
    EXPECT_FALSE(second.Flush()) << "still refused once the first is gone";
    EXPECT_FALSE(second.CompactNow());
    second.Close();
    EXPECT_EQ(h.log.Errors(), 1) << "said once";

    SettingsStore check;
    check.Open(dir);
    EXPECT_EQ(check.GetInt("Wave"), 2);
    EXPECT_EQ(check.GetInt("Gems_lowBits"), 12737);
}

// Both read the folder before either wrote; the first writes and exits before
// the second's first save, which then takes a free lock over a stale view.
TEST_F(Durability, ACopyWhoseFilesChangedSinceItReadThemSavesNothing) {
    SettingsStore first, second;
    fs::create_directories(dir);
    first.Open(dir);
    second.Open(dir);
    first.SetInt("Gold_lowBits", 1613);
    ASSERT_TRUE(first.Flush());
    first.Close();
    second.SetInt("Gold_lowBits", 276);
    EXPECT_FALSE(second.Flush());
    EXPECT_TRUE(h.log.Contains("wrote there after this one read the files"));
    second.Close();
    SettingsStore check;
    check.Open(dir);
    EXPECT_EQ(check.GetInt("Gold_lowBits"), 1613);
    // A copy that reads the files as they are now saves again.
    check.SetInt("Gold_lowBits", 1700);
    EXPECT_TRUE(check.Flush());
    EXPECT_EQ(h.log.Errors(), 1);
}

// ---- what a kill or a power cut leaves ---------------------------------------------------

std::string Line(const SettingsStore::Changes& changes) {
    // The encoded line includes its closing newline, so pieces can be joined directly into the
    // text of a segment.
    std::string l;
    SettingsStore::EncodeJournalLine(changes, l);
    return l;
}
// Must equal the first line the store expects in a segment; with another number in it the file
// would be left alone as a foreign format and the cases below would replay nothing.
const std::string kHeader = "brightkeep-journal 1\n";

struct Leftover {
    const char* name;
    // Holds just the number for "Wave", such as "3", which the test parses with stoi; the test
    // adds the Gold_lowBits entry itself.
    std::string snapshotBody;           // entries of settings.txt ("" = no snapshot)
    std::vector<std::string> segments;  // settings.journal.1, .2, …
    std::string tempFile;               // a settings.txt.tmp-<dead pid>, or ""
    // -1 stands for no "Wave" at all, as it is the default the test passes to GetInt.
    int32_t expectedWave;               // the last complete state's "Wave"
};
// GoogleTest finds this by argument type and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const Leftover& l, std::ostream* os) { *os << l.name; }

class Leftovers : public Durability, public ::testing::WithParamInterface<Leftover> {};

// Lays out the files of one case, opens the folder and checks the value, then closes and opens
// again to see that the recovered state was also saved. None of these remains may count as
// corruption: they are what an ordinary kill or power cut leaves.
TEST_P(Leftovers, ReadBackAsTheLastCompleteStateAndAreNeverCorrupt) {
    const Leftover& l = GetParam();
    fs::create_directories(dir);
    if (!l.snapshotBody.empty())
        WriteFile(dir / SettingsStore::kFileName,
                  SettingsStore::Serialize({{"Wave", std::stoi(l.snapshotBody)}, {"Gold_lowBits", 7}}));
    // Files are numbered from 1, so segments[0] becomes the journal ending in 1.
    for (size_t i = 0; i < l.segments.size(); ++i)
        WriteFile(dir / (SettingsStore::kJournalPrefix + std::to_string(i + 1)), l.segments[i]);
    if (!l.tempFile.empty()) {
        // A child that exits at once and is waited for yields the id of a process that is gone, so
        // the temp file looks like one from a dead run. _exit keeps the child from running the
        // exit handlers it shares with the test process.
        pid_t dead = ::fork();
        if (dead == 0) ::_exit(0);
        ::waitpid(dead, nullptr, 0);
        WriteFile(dir / (std::string(SettingsStore::kFileName) + ".tmp-" + std::to_string(dead)), l.tempFile);
    }
    SettingsStore store;
    EXPECT_TRUE(store.Open(dir));
    EXPECT_EQ(store.GetInt("Wave", -1), l.expectedWave);
    if (!l.snapshotBody.empty()) {
        EXPECT_EQ(store.GetInt("Gold_lowBits"), 7);
    }
    EXPECT_EQ(h.log.Errors(), 0);
    EXPECT_TRUE(FilesStartingWith(dir, std::string(SettingsStore::kFileName) + ".corrupt-").empty());
    store.Close();  // folds it all into a clean snapshot
    SettingsStore again;
    EXPECT_TRUE(again.Open(dir));
    EXPECT_EQ(again.GetInt("Wave", -1), l.expectedWave);
    // The dead run's temp file must have been cleared away and never read as a snapshot.
    EXPECT_TRUE(FilesStartingWith(dir, std::string(SettingsStore::kFileName) + ".tmp-").empty());
}

// Replay goes through the segments in number order and stops at the first line that is not whole.
// TornLastLine keeps 12 bytes of the line for 3, so the result is 2; LaterSegmentWins applies 2
// and then 7. HalfWrittenTempFile must give the snapshot's 6, never the 99 in the temp file.
// DeletionReplayed removes the key the snapshot had, hence -1. The last argument names each test
// after its case, so the names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Durability, Leftovers,
    ::testing::Values(
        Leftover{"TornLastLine", "1", {kHeader + Line({{"Wave", 2}}) + Line({{"Wave", 3}}).substr(0, 12)}, "", 2},
        Leftover{"GarbageAfterAPowerCut",
                 "1",
                 {kHeader + Line({{"Wave", 2}}) + "3f\x01\x7f junk\n" + std::string(40, '\0')},
                 "",
                 2},
        Leftover{"ZerosAfterAPowerCut", "1", {kHeader + Line({{"Wave", 4}}) + std::string(4096, '\0')}, "", 4},
        Leftover{"SegmentTornInItsHeader", "5", {kHeader.substr(0, 7)}, "", 5},
        Leftover{"EmptySegment", "5", {""}, "", 5},
        Leftover{"HalfWrittenTempFile", "6", {}, "brightkeep-settings 1\nWave=99\n", 6},
        Leftover{"JournalOnly", "", {kHeader + Line({{"Wave", 8}, {"Gold_lowBits", 7}})}, "", 8},
        Leftover{"DeletionReplayed", "1", {kHeader + Line({{"Wave", std::nullopt}})}, "", -1},
        // Killed between the compaction's rename and its removal of the
        // journal: the snapshot already holds the lines, replaying is harmless.
        Leftover{"JournalTheSnapshotAlreadyHolds", "3", {kHeader + Line({{"Wave", 2}}) + Line({{"Wave", 3}})}, "", 3},
        Leftover{"LaterSegmentWins", "1", {kHeader + Line({{"Wave", 2}}), kHeader + Line({{"Wave", 7}})}, "", 7}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return std::string(info.param.name); });

TEST_F(Durability, AJournalOfAFormatThisBuildDoesNotReadIsLeftAloneNotDeleted) {
    fs::create_directories(dir);
    const fs::path later = dir / (std::string(SettingsStore::kJournalPrefix) + "1");
    WriteFile(later, "brightkeep-journal 9\nsomething new\n");
    {
        SettingsStore store;
        EXPECT_TRUE(store.Open(dir));
        store.SetInt("Wave", 2);
        ASSERT_TRUE(store.Flush());
        ASSERT_TRUE(store.CompactNow());
    }
    EXPECT_EQ(ReadFile(later), "brightkeep-journal 9\nsomething new\n");
    SettingsStore again;
    EXPECT_TRUE(again.Open(dir));
    EXPECT_EQ(again.GetInt("Wave"), 2);
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST_F(Durability, ACorruptSnapshotGoesAsideWithItsJournalAndTheStoreStartsFromDefaults) {
    fs::create_directories(dir);
    WriteFile(dir / SettingsStore::kFileName, "brightkeep-settings 1\nWave=3\nend 1 00000000\n");
    WriteFile(dir / (std::string(SettingsStore::kJournalPrefix) + "1"), kHeader + Line({{"Wave", 4}}));
    SettingsStore store;
    // False reports the bad snapshot, but the store stays usable: it begins empty and can still be
    // written and flushed.
    EXPECT_FALSE(store.Open(dir));
    // The journal's 4 must not appear either: its lines are changes on top of a snapshot that
    // could not be read.
    EXPECT_EQ(store.GetInt("Wave", -1), -1);
    EXPECT_EQ(h.log.Errors(), 1);
    EXPECT_EQ(FilesStartingWith(dir, std::string(SettingsStore::kFileName) + ".corrupt-").size(), 1u);
    const auto journals = FilesStartingWith(dir, SettingsStore::kJournalPrefix);
    // The file set aside still begins with the journal prefix, so this search finds it under its
    // new name.
    ASSERT_EQ(journals.size(), 1u);
    EXPECT_NE(journals[0].filename().string().find(".corrupt-"), std::string::npos) << "kept aside, never replayed";
    store.SetInt("Wave", 2);
    EXPECT_TRUE(store.Flush());
    store.Close();
    SettingsStore again;
    EXPECT_TRUE(again.Open(dir));
    EXPECT_EQ(again.GetInt("Wave"), 2);
    // Still the one error from the first Open: the files set aside do not trouble later runs.
    EXPECT_EQ(h.log.Errors(), 1);
}

TEST(JournalLines, EveryCutOrFlippedByteOfALineIsRejected) {
    const std::string line = Line({{"Gold_lowBits", -1294967296}, {"with space", 3}, {"Obsolete", std::nullopt}});
    SettingsStore::Changes decoded;
    // The decoder takes a line without its newline, so the last byte is dropped here and in both
    // loops below.
    ASSERT_TRUE(SettingsStore::DecodeJournalLine(std::string_view(line).substr(0, line.size() - 1), decoded));
    EXPECT_EQ(decoded,
              (SettingsStore::Changes{{"Gold_lowBits", -1294967296}, {"Obsolete", std::nullopt}, {"with space", 3}}));
    // Tries each shorter piece, from the empty string up to the line that lacks just its last
    // byte.
    for (size_t cut = 0; cut + 1 < line.size(); ++cut)
        EXPECT_FALSE(SettingsStore::DecodeJournalLine(std::string_view(line).substr(0, cut), decoded))
            << "cut at " << cut;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        std::string flipped = line.substr(0, line.size() - 1);
        // Changes a single bit, which often leaves a believable character: '3' becomes '7'. Such a
        // line still looks well formed, so it must be rejected by checking its content and not
        // only its shape.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x04);
        EXPECT_FALSE(SettingsStore::DecodeJournalLine(flipped, decoded)) << "flipped byte " << i;
    }
}

// ---- killed while writing ---------------------------------------------------------------

// A child flushes a counter again and again, compacting every few lines, and
// says which value each flush that returned carried; it is killed at a random
// moment. The next run must read at least the last value whose flush returned.
TEST(StoredSettingsKilled, NoFlushedWriteIsLostWhateverMomentTheKillLands) {
    Testing::Harness h;
    const fs::path dir = h.dataDir.path() / "killed";
    // A fixed seed repeats the same choices in each run, though the exact moment of a kill still
    // depends on scheduling.
    std::mt19937 rng(2026);
    int32_t acknowledged = 0;
    for (int round = 0; round < 60; ++round) {
        // This body runs in the child process; `report` passes a value to the parent, and it is
        // called only after Flush has returned true for that value.
        Testing::KilledChild<int32_t> child([&dir](const std::function<void(int32_t)>& report) {
            SettingsStore store;
            store.Open(dir);
            store.SetCompactAfterBytes(300);  // compactions all the time
            store.SetSyncDelay(std::chrono::milliseconds(1));
            // Goes on from the value on disk, so each round also builds on whatever the previous
            // kill left behind.
            for (int32_t value = store.GetInt("Counter", 0) + 1;; ++value) {
                store.SetInt("Counter", value);
                // Goes out in the same flush as the counter, so after any kill the two must still
                // be exact opposites.
                store.SetInt("Shadow", -value);
                // Ends the child by itself, which the parent notices when Kill fails, so a refused
                // flush cannot pass for a kill.
                if (!store.Flush()) ::_exit(3);
                report(value);
            }
        });
        ASSERT_TRUE(child.Started());
        // If the kill comes before the first report, the value to beat is still the one from the
        // previous round.
        child.last = acknowledged;
        // Reads between 0 and 39 reports and then waits up to 2 ms more, to spread the kills over
        // appends, syncs and compactions.
        child.ReadUpTo(static_cast<int>(rng() % 40));
        ::usleep(static_cast<useconds_t>(rng() % 2000));
        ASSERT_TRUE(child.Kill()) << "round " << round << ": the writer stopped by itself";
        acknowledged = child.last;

        SettingsStore check;
        ASSERT_TRUE(check.Open(dir)) << "round " << round;
        const int32_t counter = check.GetInt("Counter", 0);
        ASSERT_GE(counter, acknowledged) << "round " << round << ": a flushed write was lost";
        // One more is allowed because the kill may land after a line is written but before it is
        // reported. With 41 acknowledged, 41 and 42 are fine, while 40 would be a lost write.
        ASSERT_LE(counter, acknowledged + 1) << "round " << round;
        ASSERT_EQ(check.GetInt("Shadow", 0), -counter) << "round " << round << ": a line was half applied";
        acknowledged = counter;  // the next child goes on from what is there
    }
    // There are 60 rounds, so this asks for more than one flushed value per round on average.
    EXPECT_GT(acknowledged, 60) << "the writers made too little progress for the test to mean much";
    EXPECT_EQ(h.log.Errors(), 0);
    EXPECT_TRUE(FilesStartingWith(dir, std::string(SettingsStore::kFileName) + ".corrupt-").empty());
}

}  // namespace

namespace {

// ---- journals no crash can leave: reported, kept aside, never deleted ---------------------

struct Damage {
    const char* name;
    std::function<void(const fs::path& dir)> plant;  // settings.txt holds Gold 1000, level 3
    std::string says;                                // in the one error
    int32_t gold, level;                             // what the store reads
    std::vector<std::string> aside = {"1"};          // the segments kept aside
};
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedJournal : public Durability, public ::testing::WithParamInterface<Damage> {};

fs::path Segment(const fs::path& dir, const std::string& number) {
    return dir / (std::string(SettingsStore::kJournalPrefix) + number);
}

TEST_P(DamagedJournal, IsReportedOnceKeptAsideByteForByteAndTheStateIsTheLastCompleteOne) {
    const Damage& d = GetParam();
    fs::create_directories(dir);
    WriteFile(dir / SettingsStore::kFileName, SettingsStore::Serialize({{"Gold_lowBits", 1000}, {"InfantryActiveLevel", 3}}));
    d.plant(dir);
    std::map<fs::path, std::string> planted;  // the bytes of the small files to be kept aside
    for (const std::string& number : d.aside)
        if (const fs::path s = Segment(dir, number); fs::is_regular_file(s) && fs::file_size(s) < (1u << 20))
            planted[s] = ReadFile(s);
    {
        SettingsStore store;
        EXPECT_TRUE(store.Open(dir)) << "the snapshot is sound";
        EXPECT_EQ(store.GetInt("Gold_lowBits"), d.gold);
        EXPECT_EQ(store.GetInt("InfantryActiveLevel"), d.level);
        ASSERT_EQ(h.log.Errors(), 1);
        EXPECT_TRUE(h.log.Contains(d.says)) << h.log.Lines().back().text;
        store.SetInt("Wave", 2);
        ASSERT_TRUE(store.Flush());
        ASSERT_TRUE(store.CompactNow());
    }
    // Aside, never deleted, and never read again.
    for (const std::string& number : d.aside) {
        const fs::path s = Segment(dir, number);
        EXPECT_FALSE(fs::exists(s)) << number;
        const auto aside = FilesStartingWith(dir, s.filename().string() + ".corrupt-");
        ASSERT_EQ(aside.size(), 1u) << number << " was not kept aside";
        if (planted.count(s)) {
            EXPECT_EQ(ReadFile(aside[0]), planted[s]) << number;
        }
    }
    SettingsStore again;
    EXPECT_TRUE(again.Open(dir));
    EXPECT_EQ(again.GetInt("Gold_lowBits"), d.gold);
    EXPECT_EQ(again.GetInt("InfantryActiveLevel"), d.level);
    EXPECT_EQ(again.GetInt("Wave"), 2);
    EXPECT_EQ(h.log.Errors(), 1) << "reported once, then gone from the journal";
}

std::string V2(const std::vector<SettingsStore::Changes>& lines) {
    std::string text = "brightkeep-journal 2\n";
    for (const auto& l : lines) text += Line(l);
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Durability, DamagedJournal,
    ::testing::Values(
        // A spend undone with the upgrade kept never existed: reading stops at the damaged line.
        Damage{"GoodLinesAfterADamagedOne",
               [](const fs::path& dir) {
                   std::string spend = Line({{"Gold_lowBits", 400}});
                   spend[0] = spend[0] == '0' ? '1' : '0';
                   WriteFile(Segment(dir, "1"), kHeader + Line({{"Gold_lowBits", 1100}}) + spend +
                                                    Line({{"InfantryActiveLevel", 4}}));
               },
               "line 3 is damaged and 1 complete line(s) follow it", 1100, 3},
        // Numbering on from it would wrap to 0, and a compaction would remove the live segment.
        Damage{"NumberedAtTheTopOfTheRange",
               [](const fs::path& dir) {
                   WriteFile(Segment(dir, "18446744073709551615"), V2({{{"Gold_lowBits", 87}}}));
               },
               "is numbered above 1000000000000, which no store gives", 1000, 3, {"18446744073709551615"}},
        Damage{"ADirectoryInItsPlace", [](const fs::path& dir) { fs::create_directory(Segment(dir, "1")); },
               "cannot be read: it is a directory, not a regular file", 1000, 3},
        Damage{"AHundredMegabyteLineAfterAValidOne",
               [](const fs::path& dir) {
                   const fs::path s = Segment(dir, "1");
                   WriteFile(s, kHeader + Line({{"Gold_lowBits", 1200}}));
                   fs::resize_file(s, 100u << 20);
               },
               "cannot be read: it is larger than 16 MiB", 1000, 3},
        Damage{"SeventeenMebibytesOfValidLines",
               [](const fs::path& dir) {
                   std::string text = kHeader;
                   for (int32_t gold = 0; text.size() < (17u << 20); ++gold) text += Line({{"Gold_lowBits", gold}});
                   WriteFile(Segment(dir, "1"), text);
               },
               "cannot be read: it is larger than 16 MiB", 1000, 3},
        // An older segment's lines after one that could not be read would build a state that never was;
        // a later segment of the whole state stands on its own.
        Damage{"OldLinesAfterAnUnreadableSegment",
               [](const fs::path& dir) {
                   fs::create_directory(Segment(dir, "1"));
                   WriteFile(Segment(dir, "2"), kHeader + Line({{"InfantryActiveLevel", 5}}));
                   WriteFile(Segment(dir, "3"), V2({{{"Gold_lowBits", 1300}, {"InfantryActiveLevel", 6}}}));
               },
               "cannot be read", 1300, 6, {"1", "2"}}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

// A power cut can lose a line's write while a later one lands: zeros where
// the line was. Nothing after them was ever synced; it is the unsynced tail.
TEST_F(Durability, ZerosWhereALineWasAreAnUnsyncedTailNotDamage) {
    fs::create_directories(dir);
    const std::string lost = Line({{"Gold_lowBits", 400}});
    WriteFile(Segment(dir, "1"), V2({{{"Gold_lowBits", 1100}}}) + std::string(lost.size(), '\0') +
                                     Line({{"InfantryActiveLevel", 4}}) + Line({{"Wave", 3}}));
    SettingsStore store;
    EXPECT_TRUE(store.Open(dir));
    EXPECT_EQ(store.GetInt("Gold_lowBits"), 1100);
    EXPECT_FALSE(store.HasKey("InfantryActiveLevel"));
    EXPECT_EQ(h.log.Errors(), 0);
}

// A segment starts from the whole state: a key it does not hold was deleted
// before it began, whatever an older file says.
TEST_F(Durability, ASegmentStartsFromTheWholeStateItHolds) {
    fs::create_directories(dir);
    WriteFile(dir / SettingsStore::kFileName, SettingsStore::Serialize({{"Gold_lowBits", 1000}, {"Obsolete", 1}}));
    WriteFile(Segment(dir, "1"), kHeader + Line({{"Wave", 2}}));
    WriteFile(Segment(dir, "2"), V2({{{"Gold_lowBits", 1100}}, {{"Wave", 3}}}));
    SettingsStore store;
    EXPECT_TRUE(store.Open(dir));
    EXPECT_EQ(store.entries(), (SettingsStore::Entries{{"Gold_lowBits", 1100}, {"Wave", 3}}));
    EXPECT_EQ(h.log.Errors(), 0);
}

// A compaction takes exactly the segments folded in when it began: the one a
// flush makes while the snapshot is being written is the next compaction's.
class HeldSnapshotOps : public RecordingOps {
public:
    bool Write(int fd, std::string_view data, const fs::path& what) override {
        if (what.filename().string().rfind(std::string(SettingsStore::kFileName) + ".tmp-", 0) == 0 && hold) {
            std::unique_lock<std::mutex> lock(_holdMutex);
            _held = true;
            _heldChanged.notify_all();
            _heldChanged.wait(lock, [&] { return !hold; });
        }
        return RecordingOps::Write(fd, data, what);
    }
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(_holdMutex);
        _heldChanged.wait(lock, [&] { return _held; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(_holdMutex);
        hold = false;
        _heldChanged.notify_all();
    }
    bool hold = true;

private:
    std::mutex _holdMutex;
    std::condition_variable _heldChanged;
    bool _held = false;
};

TEST_F(Durability, ACompactionNeverRemovesASegmentMadeAfterItBegan) {
    HeldSnapshotOps held;
    SettingsStore store(&held);
    store.Open(dir);
    store.SetSyncDelay(std::chrono::hours(1));
    store.SetInt("Gold_lowBits", 100);
    ASSERT_TRUE(store.Flush());
    std::thread compaction([&] { EXPECT_TRUE(store.CompactNow()); });
    held.WaitUntilHeld();  // the snapshot of Gold 100 is being written
    store.SetInt("Gold_lowBits", 200);
    ASSERT_TRUE(store.Flush());  // a new segment, made after the compaction began
    const fs::path live = store.JournalPath(2);
    ASSERT_TRUE(fs::exists(live));
    held.Release();
    compaction.join();
    EXPECT_TRUE(fs::exists(live)) << "the live segment went:\n" << held.Dump();
    EXPECT_FALSE(fs::exists(store.JournalPath(1))) << "the folded one stays";
    SettingsStore reader;
    reader.Open(dir);
    EXPECT_EQ(reader.GetInt("Gold_lowBits"), 200);
    EXPECT_EQ(h.log.Errors(), 0);
}

// The planted top-of-range name from above, with the opening compaction
// caught writing its snapshot while the game's first lines arrive: every
// flushed line is still there when the next run reads.
TEST_F(Durability, AJournalNumberedAtTheTopOfTheRangeNeverWrapsTheNumbering) {
    fs::create_directories(dir);
    WriteFile(Segment(dir, "18446744073709551615"), V2({{{"Gold_lowBits", 87}}}));
    HeldSnapshotOps held;
    {
        SettingsStore store(&held);
        store.Open(dir);  // folds the earlier run's journal, and waits at its snapshot
        held.WaitUntilHeld();
        store.SetInt("Counter", 1);
        ASSERT_TRUE(store.Flush());
        held.Release();
        for (int32_t i = 2; i <= 465; ++i) {
            store.SetInt("Counter", i);
            ASSERT_TRUE(store.Flush());
        }
        ASSERT_TRUE(store.WaitUntilDurable());
        // A kill now: the next run reads the files as they are.
        SettingsStore next;
        next.Open(dir);
        EXPECT_EQ(next.GetInt("Counter"), 465) << held.Dump();
        EXPECT_FALSE(next.HasKey("Gold_lowBits"));
    }
    EXPECT_EQ(h.log.Errors(), 1);
}

// ---- values at the ends of the range, and the sync deadline --------------------------------

TEST_F(Durability, TheLargestAndSmallestValuesSurviveACompactionAndAReopen) {
    {
        SettingsStore store(&ops);
        store.Open(dir);
        store.SetInt("Max", INT32_MAX);
        store.SetInt("Min", INT32_MIN);
        ASSERT_TRUE(store.Flush());
        SettingsStore fromTheJournal;
        fromTheJournal.Open(dir);
        EXPECT_EQ(fromTheJournal.GetInt("Max"), INT32_MAX);
        EXPECT_EQ(fromTheJournal.GetInt("Min"), INT32_MIN);
        ASSERT_TRUE(store.CompactNow());
    }
    SettingsStore again;
    EXPECT_TRUE(again.Open(dir));
    EXPECT_EQ(again.GetInt("Max"), INT32_MAX);
    EXPECT_EQ(again.GetInt("Min"), INT32_MIN);
    EXPECT_TRUE(FilesStartingWith(dir, std::string(SettingsStore::kFileName) + ".corrupt-").empty());
    EXPECT_EQ(h.log.Errors(), 0);
}

// Lines that come faster than the delay share a sync, but the first of them
// waits no longer than one delay: a deadline pushed back by each new line
// would never come while they keep coming.
TEST_F(Durability, FlushesFasterThanTheSyncDelayStillGetASyncWithinOneDelay) {
    SettingsStore store(&ops);
    store.Open(dir);
    const auto delay = std::chrono::milliseconds(60);
    store.SetSyncDelay(delay);
    const auto start = std::chrono::steady_clock::now();
    int32_t i = 0;
    while (std::chrono::steady_clock::now() - start < delay * 12) {
        store.SetInt("Counter", ++i);
        ASSERT_TRUE(store.Flush());
        std::this_thread::sleep_for(delay / 6);
    }
    const std::string segment = store.JournalPath(1).filename().string();
    const int lastWrite = ops.LastIndexOf("write " + segment);
    int syncs = 0;
    for (int at = ops.Find("sync " + segment); at >= 0 && at < lastWrite; at = ops.Find("sync " + segment, at + 1)) ++syncs;
    // About twelve on time; a pushed-back deadline gives none before the last line.
    EXPECT_GE(syncs, 3) << "over " << i << " flushes:\n" << ops.Dump();
}

}  // namespace
