// Stored settings: the persistent store of 32-bit integers the game keeps its
// progress in (the game's PrefsCenter is the only caller).
//
// One text file, `settings.txt`, in the data directory: `--data-dir DIR`, else
// `$XDG_DATA_HOME/brightkeep`, else `~/.local/share/brightkeep`. Reads and
// writes go to memory; `Flush()` makes them durable:
//
//   1. write the whole store to `settings.txt.tmp-<pid>` and fsync it,
//   2. rename it over `settings.txt` (atomic on POSIX file systems),
//   3. fsync the directory so the rename itself is on disk.
//
// So after Flush returns, the values survive a kill or a power cut, and a
// half-written file can never replace a good one: the old file stays until
// the rename, and the rename only ever installs a complete, synced file.
//
// The file is strict: a header line, one `key=value` line per entry (keys
// percent-escaped), and an `end <count> <crc32>` line. Anything else — a
// truncated file, a flipped byte, a value out of range, a duplicate key —
// makes the file corrupt. A corrupt or unreadable file is reported once
// (Log::Error, naming the file), renamed aside to `settings.txt.corrupt-<time>`
// and the game starts from defaults; if it cannot be moved aside, the store
// refuses to write rather than overwrite it. Keys the game does not know are
// read and written back unchanged.
//
// Main thread only: there is no locking.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// One store on one directory. Tests may use several; the game uses the
// StoredSettings facade below.
class SettingsStore {
public:
    static constexpr const char* kFileName = "settings.txt";
    using Entries = std::map<std::string, int32_t, std::less<>>;

    SettingsStore() = default;
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Reads `dir/settings.txt` into memory (unflushed changes of a previously
    // open directory are dropped). A missing file or directory is an empty
    // store. Returns false when the file was corrupt or unreadable (already
    // reported and moved aside; the store is then empty).
    bool Open(const std::filesystem::path& dir);
    [[nodiscard]] bool IsOpen() const noexcept { return _open; }
    [[nodiscard]] const std::filesystem::path& directory() const noexcept { return _dir; }
    [[nodiscard]] std::filesystem::path filePath() const { return _dir / kFileName; }

    [[nodiscard]] int32_t GetInt(std::string_view key, int32_t defaultValue = 0) const;
    void SetInt(std::string_view key, int32_t value);
    [[nodiscard]] bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes every change since the last flush durably (see the top of this
    // file). Returns true when the store on disk equals the store in memory.
    // Failures are logged (the first of a run of failures only).
    bool Flush();
    [[nodiscard]] bool HasUnflushedChanges() const noexcept { return _dirty; }

    // Every entry, sorted by key (the player's report dumps these).
    [[nodiscard]] const Entries& entries() const noexcept { return _entries; }
    [[nodiscard]] std::vector<std::string> Keys() const;

    // The file text for a set of entries, and its strict parser (exposed for tests).
    [[nodiscard]] static std::string Serialize(const Entries& entries);
    // Returns "" on success, else what is wrong ("line 3: value out of range").
    [[nodiscard]] static std::string Parse(std::string_view text, Entries& out);
    // CRC-32 (IEEE) as written on the end line.
    [[nodiscard]] static uint32_t Checksum(std::string_view text);

private:
    void RemoveStaleTempFiles() const;
    bool MoveAside(const std::string& reason);

    std::filesystem::path _dir;
    Entries _entries;
    bool _open = false;
    bool _dirty = false;
    bool _writeBlocked = false;      // a corrupt file could not be moved aside
    bool _failureReported = false;   // a flush failed and was logged; quiet until one succeeds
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

    [[nodiscard]] static std::vector<std::string> Keys();
    [[nodiscard]] static std::vector<std::pair<std::string, int32_t>> AllEntries();

    // Forgets the store without saving (nothing is saved on quit); the next
    // call opens the default directory again. For tests and shutdown.
    static void Close();
    [[nodiscard]] static SettingsStore& Store();
};

}  // namespace Engine
