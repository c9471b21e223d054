// Stored settings: the persistent store of 32-bit integers the game keeps its
// progress in (the game's PrefsCenter is the only caller).
//
// Files in the data directory (`--data-dir DIR`, else `$XDG_DATA_HOME/
// brightkeep`, else `~/.local/share/brightkeep`):
//
//   settings.txt          the snapshot: the whole store, strict format below
//   settings.journal.<N>  journal segments: the changes made since, one line
//                         per flush, replayed in order of N over the snapshot;
//                         a segment's first line holds the whole state, so no
//                         segment depends on the lines of an older one
//   settings.lock         held (flock) by the one store that writes here; a
//                         store that finds it held by another running copy,
//                         or finds the files changed by one since it read
//                         them, saves nothing for the rest of its run (it
//                         says so once) rather than write a stale view
//
// Reads and writes go to memory. `Flush()` appends one journal line holding
// every key changed since the last flush, with a single write(2): when it
// returns the new state is in the file system, so a killed process loses
// nothing, and it costs a few microseconds. A writer thread then makes it
// power-safe: it fsyncs the journal within `syncDelay` (a fifth of a second
// by default, well inside a second) and at Close, and compacts — once the
// journal passes `compactAfterBytes`, when a directory is opened with
// segments left by an earlier run, and at Close:
//
//   1. the next flush goes to a new segment,
//   2. the state up to the last line of the old ones is written to
//      `settings.txt.tmp-<pid>`, fsynced, renamed over `settings.txt`, and
//      the directory is fsynced so the rename itself is on disk,
//   3. the segments it holds are removed, oldest first, and only those:
//      one made after the compaction began is never touched.
//
// Before the snapshot is installed, every segment it folds in is synced, so
// a segment that outlives its removal (a power cut) replays to the snapshot
// exactly, never to a part of it.
//
// Whatever a kill or a power cut leaves reads back as the last complete
// state: a journal line is checked by its CRC, so a torn last line (or the
// zeros a power cut can leave after it) is skipped; replaying a segment the
// snapshot already holds changes nothing (every line sets absolute values);
// a half-written temp file was never the snapshot and is removed once its
// writer is gone. None of these is reported as corruption.
//
// What no crash can leave is an error (Log::Error, counted): complete lines
// after a damaged one (reading stops at the damaged line, the last complete
// state; the good lines are not applied, since they would build a state that
// never existed), a segment that cannot be read or is too large, and one
// whose number no store would give (wrapping the numbering would let a
// compaction remove the live segment). Such a segment is kept aside as
// `<name>.corrupt-<time>`, after the compaction has folded in what was read,
// and never deleted.
//
// The snapshot is strict: a header line, one `key=value` line per entry
// (keys percent-escaped), and an `end <count> <crc32>` line. Anything else —
// a truncated file, a flipped byte, a value out of range, a duplicate key —
// makes it corrupt. A corrupt or unreadable snapshot is reported once
// (Log::Error, naming the file), renamed aside to `settings.txt.corrupt-
// <time>` (its journal segments beside it) and the game starts from
// defaults; if it cannot be moved aside, the store refuses to write rather
// than overwrite it. Keys the game does not know are read and written back
// unchanged.
//
// The game's store is used from the main thread only; the writer thread
// shares only the journal's state, under the store's mutex. Errors the
// writer meets are reported on the main thread, at the next flush or close.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Engine {

class SettingsFileOps;

// One store on one directory. Tests may use several; the game uses the
// StoredSettings facade below.
class SettingsStore {
public:
    static constexpr const char* kFileName = "settings.txt";
    static constexpr const char* kJournalPrefix = "settings.journal.";
    static constexpr const char* kLockName = "settings.lock";
    // The highest segment number a store gives or reads: at one segment per
    // 64 KiB compaction it is never reached, and above it nothing can wrap.
    static constexpr uint64_t kMaxSegmentNumber = 1'000'000'000'000;
    using Entries = std::map<std::string, int32_t, std::less<>>;
    // Keys changed since the last flush: the new value, or none when deleted.
    using Changes = std::map<std::string, std::optional<int32_t>, std::less<>>;

    // `ops` is the file-system seam (the real calls by default); it must
    // outlive the store.
    explicit SettingsStore(SettingsFileOps* ops = nullptr);
    ~SettingsStore();  // syncs and compacts what was flushed (Close)
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Reads `dir`'s snapshot and journal into memory (a previously open
    // directory is closed first: its unflushed changes are dropped). A
    // missing file or directory is an empty store. Returns false when the
    // snapshot was corrupt or unreadable (already reported and moved aside;
    // the store is then empty).
    bool Open(const std::filesystem::path& dir);
    // Makes everything flushed power-safe and compacts it, stops the writer
    // and forgets unflushed changes. The store is closed until opened again.
    void Close();
    [[nodiscard]] bool IsOpen() const noexcept { return _open; }
    [[nodiscard]] const std::filesystem::path& directory() const noexcept { return _dir; }
    [[nodiscard]] std::filesystem::path filePath() const { return _dir / kFileName; }

    [[nodiscard]] int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    void SetInt(std::string_view key, int32_t value);
    [[nodiscard]] bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Appends every change since the last flush to the journal (see the top
    // of this file). Returns true when the files hold the store in memory.
    // Failures are logged (the first of a run of failures only).
    bool Flush();
    [[nodiscard]] bool HasUnflushedChanges() const noexcept { return _dirty; }
    // False once this store has found another running copy writing its
    // folder: it then saves nothing until it is opened again.
    [[nodiscard]] bool CanSave() const noexcept { return !_readOnly && !_writeBlocked; }
    // What the files hold, as far as this store wrote or read them (the
    // entries in memory may be ahead when saving fails).
    [[nodiscard]] Entries SavedEntries() const;
    // Why the last save failed, or "" while saving works.
    [[nodiscard]] std::string SaveProblem() const;

    // Asks the writer to sync now and waits until every line flushed so far
    // is power-safe. False when a sync failed (reported) or nothing is open.
    bool WaitUntilDurable();
    // Asks the writer to compact now and waits for it; false when it failed.
    bool CompactNow();
    // How long a flushed line may wait for its fsync (default 200 ms), and
    // the journal size that triggers a compaction (default 64 KiB).
    void SetSyncDelay(std::chrono::milliseconds delay);
    void SetCompactAfterBytes(size_t bytes);
    [[nodiscard]] uint64_t CompactionCount() const;

    // Every entry, sorted by key (the player's report dumps these).
    [[nodiscard]] const Entries& entries() const noexcept { return _entries; }
    [[nodiscard]] std::vector<std::string> Keys() const;

    // The file text for a set of entries, and its strict parser (exposed for tests).
    [[nodiscard]] static std::string Serialize(const Entries& entries);
    // Returns "" on success, else what is wrong ("line 3: value out of range").
    [[nodiscard]] static std::string Parse(std::string_view text, Entries& out);
    // CRC-32 (IEEE) as written on the end line.
    [[nodiscard]] static uint32_t Checksum(std::string_view text);

    // One journal line ("<crc32> key=value key …\n", a bare key is a
    // deletion) for a set of changes, and its check: false for a torn or
    // damaged line (its changes are then not applied).
    static void EncodeJournalLine(const Changes& changes, std::string& out);
    [[nodiscard]] static bool DecodeJournalLine(std::string_view line, Changes& out);
    [[nodiscard]] std::filesystem::path JournalPath(uint64_t segment) const;

private:
    struct Segment {
        uint64_t number = 0;
        std::filesystem::path path;
    };
    struct Retired {
        int fd = -1;
        std::filesystem::path path;
    };
    // A segment whose lines the state holds: the next compaction removes it,
    // or keeps it aside when it was damaged.
    struct Folded {
        Segment segment;
        bool keepAside = false;
    };
    enum class SegmentRead {
        Applied,   // every complete line applied (a torn or junk tail is skipped)
        Foreign,   // not a journal this build reads: left as it is
        Damaged,   // complete lines follow a damaged one: applied up to it, kept aside
        NotApplied // follows a segment that could not be read whole: kept aside
    };

    void RemoveStaleTempFiles() const;
    bool MoveAside(const std::string& reason);
    bool ReadFiles(std::string& problem, bool& unreadable, int& attempts);
    [[nodiscard]] std::vector<Segment> ListSegments() const;
    // Applies one segment's lines to _entries; `broken`: an earlier segment
    // could not be read whole. `why` says what is wrong when not Applied.
    SegmentRead ApplySegment(const std::string& text, const std::filesystem::path& path, bool broken, std::string& why);
    // The names, sizes and times of the files, to see whether another copy wrote them.
    [[nodiscard]] std::string Fingerprint() const;
    // `busy`: another running copy holds the lock.
    bool TakeDirectoryLock(std::string& error, bool* busy = nullptr);
    bool Fail(const std::string& what);
    void ReportWriterError();

    // the writer thread (all under _mutex unless said otherwise)
    void StartWriter();
    void StopWriter();
    [[nodiscard]] bool WriterStarted() const;
    // Where there are no threads (the browser build), one round of the
    // writer's work, run by the caller; elsewhere nothing.
    void WriterRoundHere();
    void WriterLoop();
    bool OpenSegmentLocked(std::string& error);
    void SyncLocked(std::unique_lock<std::mutex>& lock);
    void CompactLocked(std::unique_lock<std::mutex>& lock);
    bool WriteSnapshot(const Entries& entries, std::string& error);
    void CloseRetired(std::vector<Retired>& retired, bool sync);

    SettingsFileOps* _ops;

    // main thread
    std::filesystem::path _dir;
    Entries _entries;
    Changes _changes;   // since the last flush
    std::string _line;  // the journal line being written, reused
    bool _open = false;
    bool _dirty = false;
    bool _writeBlocked = false;     // a corrupt file could not be moved aside
    bool _readOnly = false;         // another running copy writes here, or wrote since Open read the files
    std::string _openedFingerprint; // the files as Open read them, when it could not take the lock
    std::string _saveProblem;       // the last failure of Flush, "" once one succeeds
    std::vector<Folded> _readSegments;  // what Open applied or keeps aside (handed to the writer)
    bool _failureReported = false;  // a flush failed and was logged; quiet until one succeeds
    bool _writerErrorReported = false;
    int _lockFd = -1;  // settings.lock, held while this store writes here

    // shared with the writer
    mutable std::mutex _mutex;
    std::condition_variable _wake;  // the writer has work
    std::condition_variable _done;  // the writer finished a round
    std::thread _writer;
    bool _writerHere = false;  // the browser build's writer "runs" (its rounds are inline)
    Entries _flushedEntries;  // the state the snapshot plus the journal hold
    int _journalFd = -1;      // the segment being appended to, or -1
    std::filesystem::path _journalFile;
    bool _journalEntryUnsynced = false;  // its directory entry is not yet synced
    uint64_t _nextSegment = 1;
    uint64_t _linesWritten = 0;
    uint64_t _linesSynced = 0;
    uint64_t _syncRound = 0;     // bumped after each sync the writer completes
    uint64_t _compactRound = 0;  // bumped after each compaction attempt
    uint64_t _compactions = 0;   // compactions that succeeded
    size_t _journalBytes = 0;    // appended since the last compaction
    size_t _compactAfterBytes = 64 * 1024;
    std::chrono::milliseconds _syncDelay{200};
    std::chrono::steady_clock::time_point _firstUnsynced;
    std::vector<Retired> _retired;           // segments no longer appended to, to sync and close
    std::vector<Folded> _folded;             // segments the state holds, for the next compaction
    std::string _segmentStart;               // a new segment's header and whole-state line, reused
    std::vector<uint64_t> _foreignSegments;  // not journals this build reads (a later one's?): never removed
    bool _syncNow = false;
    bool _compactWanted = false;
    bool _stop = false;
    std::string _writerError;  // the last failure of the writer, "" once it succeeds
};

// The store of the run, as static calls (PrefsCenter's "stored settings").
// Used before Open, it opens the default directory.
class StoredSettings {
public:
    // Chooses the data directory (the player's --data-dir) and reads it.
    static bool Open(const std::filesystem::path& dir);
    static bool SetDirectory(const std::filesystem::path& dir) { return Open(dir); }
    // $XDG_DATA_HOME/brightkeep, else ~/.local/share/brightkeep.
    [[nodiscard]] static std::filesystem::path DefaultDirectory();
    [[nodiscard]] static std::filesystem::path Directory();
    [[nodiscard]] static std::filesystem::path FilePath();

    [[nodiscard]] static int32_t GetInt(std::string_view key, int32_t defaultValue = 0);
    static void SetInt(std::string_view key, int32_t value);
    [[nodiscard]] static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static bool Flush();
    // Waits until everything flushed is power-safe (see SettingsStore).
    static bool WaitUntilDurable();

    [[nodiscard]] static std::vector<std::string> Keys();
    [[nodiscard]] static std::vector<std::pair<std::string, int32_t>> AllEntries();

    // Forgets the store's unflushed changes (nothing is saved on quit) after
    // making what was flushed power-safe and compact; the next call opens
    // the default directory again. At exit and in tests.
    static void Close();
    [[nodiscard]] static SettingsStore& Store();
    // What the files hold, and why saving failed ("" while it works): the
    // player's report shows these, not the entries in memory.
    [[nodiscard]] static std::vector<std::pair<std::string, int32_t>> SavedEntries();
    [[nodiscard]] static std::string SaveProblem();
};

}  // namespace Engine
