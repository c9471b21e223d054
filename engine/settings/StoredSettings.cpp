/*
 * Keeps integer settings in memory and saves them as a checksummed snapshot plus numbered journal
 * segments. Open reads the snapshot and replays the segments over it; SetInt and the deletes
 * change _entries and note the change in _changes; Flush appends those changes as one journal
 * line. A writer thread syncs the journal and at times folds it into a new snapshot, after which
 * the old segments go. _entries and _changes belong to the calling thread, while the journal state
 * used by both threads is guarded by _mutex. StoredSettings forwards to one shared store.
 */
#include "engine/settings/StoredSettings.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "engine/core/Files.h"
#include "engine/core/FrameProfile.h"
#include "engine/core/Log.h"
#include "engine/settings/SettingsFileOps.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

// The newline is part of the match, so a version "10" does not pass for "1".
constexpr std::string_view kHeader = "brightkeep-settings 1\n";
// Followed by the writer's process id, by which RemoveStaleTempFiles tells a leftover from a file
// in use.
constexpr std::string_view kTempMarker = ".tmp-";
// Version 1 segments (older builds) are read; version 2 starts with the whole state.
constexpr std::string_view kJournalHeaderV1 = "brightkeep-journal 1\n";
// Must stay as long as the version 1 header: ApplySegment skips this many bytes for both.
constexpr std::string_view kJournalHeader = "brightkeep-journal 2\n";

// The common reflected CRC-32, as zlib computes it, one table step per byte: "123456789" gives
// cbf43926. Files on disk depend on it, so its result must not change.
uint32_t Crc32(std::string_view data) {
    // Built once, on first use; the initialisation of a local static is thread-safe, and both
    // threads get here.
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : data) crc = table[(crc ^ ch) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Control characters, the space, everything outside ASCII, and the two characters the formats use
// themselves. An escaped key therefore never holds a newline, a space or '=', which lets the
// parsers split on those.
bool NeedsEscape(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '%' || c == '='; }

// Each byte that needs it becomes '%' and two upper-case digits: "a b" is written as "a%20b".
void AppendEscaped(std::string& out, std::string_view key) {
    static const char* hex = "0123456789ABCDEF";
    for (unsigned char c : key) {
        if (NeedsEscape(c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // escapes are written upper-case only
}

// The strict inverse of AppendEscaped: it accepts only what that function writes. "%20" gives 2 *
// 16 + 0 = 32, a space; "%41" is refused, since 'A' is written plainly. An empty key is refused
// too. After a failure `out` may hold a part of the key.
bool Unescape(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c == '%') {
            // Two digits must follow: in "%4" the index 0 + 2 reaches the size 2, so it is
            // refused.
            if (i + 2 >= in.size()) return false;
            int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
            if (hi < 0 || lo < 0) return false;
            const auto decoded = static_cast<unsigned char>(hi * 16 + lo);
            if (!NeedsEscape(decoded)) return false;  // one spelling per key
            out += static_cast<char>(decoded);
            i += 2;
        } else {
            if (NeedsEscape(c)) return false;
            out += static_cast<char>(c);
        }
    }
    return !out.empty();
}

std::string Errno(int e) { return std::strerror(e); }

// Local time to the second. Two calls within one second give the same text, which is why MoveAside
// looks for a free name.
std::string TimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

// ---- file format ----------------------------------------------------------------

uint32_t SettingsStore::Checksum(std::string_view text) { return Crc32(text); }

// Writes the header, one key=value line per entry and an end line with the count and checksum.
// Parse rejects a text cut at any point, because the complete end line is then missing.
std::string SettingsStore::Serialize(const Entries& entries) {
    std::string out(kHeader);
    for (const auto& [key, value] : entries) {
        AppendEscaped(out, key);
        out += '=';
        out += std::to_string(value);
        out += '\n';
    }
    char end[64];
    // The checksum is taken while `out` still lacks the end line, so it covers the header and the
    // entries only. The longest end line, with a 20-digit count, takes 35 bytes with its
    // terminator.
    std::snprintf(end, sizeof end, "end %zu %08x\n", entries.size(), static_cast<unsigned>(Crc32(out)));
    out += end;
    return out;
}

// Returns an empty string on success, otherwise what is wrong and in which line. `out` is filled
// only after the end line has been checked, so a failure leaves it empty and no half-read state
// gets out.
std::string SettingsStore::Parse(std::string_view text, Entries& out) {
    out.clear();
    if (text.substr(0, kHeader.size()) != kHeader) return "line 1: not a Brightkeep settings file";
    size_t pos = kHeader.size();
    int lineNo = 1;
    Entries parsed;
    std::string key;
    while (true) {
        ++lineNo;
        const size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) return "line " + std::to_string(lineNo) + ": file ends early (no end line)";
        const std::string_view line = text.substr(pos, nl - pos);
        const std::string where = "line " + std::to_string(lineNo) + ": ";
        // No entry can look like this: a space inside a key is written as %20, so a key "end"
        // gives "end=5", which does not match.
        if (line.substr(0, 4) == "end ") {
            // "end <count> <crc32>" then nothing more.
            const std::string_view rest = line.substr(4);
            const size_t space = rest.find(' ');
            if (space == std::string_view::npos) return where + "malformed end line";
            size_t count = 0;
            auto [p1, e1] = std::from_chars(rest.data(), rest.data() + space, count);
            // The number must fill its field to the last character; this turns away "12x" as well
            // as an empty field.
            if (e1 != std::errc() || p1 != rest.data() + space) return where + "malformed end line";
            const std::string_view crcText = rest.substr(space + 1);
            uint32_t crc = 0;
            auto [p2, e2] = std::from_chars(crcText.data(), crcText.data() + crcText.size(), crc, 16);
            if (e2 != std::errc() || p2 != crcText.data() + crcText.size() || crcText.size() != 8)
                return where + "malformed end line";
            if (count != parsed.size())
                return where + "holds " + std::to_string(parsed.size()) + " entries, the end line says " +
                       std::to_string(count);
            // `pos` is still the start of the end line, the same span that Serialize summed.
            if (crc != Crc32(text.substr(0, pos))) return where + "checksum does not match";
            if (nl + 1 != text.size()) return where + "text after the end line";
            out = std::move(parsed);
            return {};
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) return where + "expected key=value";
        if (!Unescape(line.substr(0, eq), key)) return where + "malformed key";
        const std::string_view valueText = line.substr(eq + 1);
        long long value = 0;
        // Read into a wider type first, so a number just past 32 bits gets the range message and
        // not "not an integer".
        auto [p, ec] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
        if (ec != std::errc() || p != valueText.data() + valueText.size() || valueText.empty())
            return where + "value is not an integer";
        if (value < INT32_MIN || value > INT32_MAX) return where + "value out of the 32-bit range";
        // Serialize writes a key once, so a repeated one means the file was not written by it.
        if (!parsed.emplace(key, static_cast<int32_t>(value)).second) return where + "duplicate key \"" + key + "\"";
        // Moved on only past a good entry line.
        pos = nl + 1;
    }
}

// ---- journal lines -------------------------------------------------------------------

void SettingsStore::EncodeJournalLine(const Changes& changes, std::string& out) {
    // Eight zeros hold the place of the checksum, known only when the rest is written. With a=1
    // and b deleted, " a=1 b" follows them: a key without '=' is a deletion.
    out.assign("00000000");
    for (const auto& [key, value] : changes) {
        out += ' ';
        AppendEscaped(out, key);
        if (value) {
            out += '=';
            char digits[16];
            // The longest value, -2147483648, has 11 characters, so 16 are enough and `ec` needs
            // no check.
            auto [end, ec] = std::to_chars(digits, digits + sizeof digits, *value);
            out.append(digits, end);
        }
    }
    // The CRC covers everything after "<crc>" up to the newline.
    static const char* hex = "0123456789abcdef";
    // The space after the checksum is part of the sum; DecodeJournalLine counts it in as well.
    const uint32_t crc = Crc32(std::string_view(out).substr(8));
    // The first digit takes the top four bits (shift 28), the last the lowest (shift 0), so
    // leading zeros are kept and the length is always eight.
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = hex[(crc >> (28 - 4 * i)) & 0xFu];
    out += '\n';
}

// Takes a line without its newline and accepts it whole or not at all. `out` is empty after a
// failure, so the caller never applies some of a line's changes.
bool SettingsStore::DecodeJournalLine(std::string_view line, Changes& out) {
    out.clear();
    // Eight digits, a space and at least one character make ten.
    if (line.size() < 10 || line[8] != ' ') return false;
    uint32_t crc = 0;
    auto [p, e] = std::from_chars(line.data(), line.data() + 8, crc, 16);
    // Checked before the tokens are split, so a torn or altered line usually ends here.
    if (e != std::errc() || p != line.data() + 8 || crc != Crc32(line.substr(8))) return false;
    std::string_view rest = line.substr(9);
    std::string key;
    Changes parsed;
    while (!rest.empty()) {
        const size_t space = rest.find(' ');
        // Without a further space substr takes all that is left. "a=1 b" gives "a=1" and then "b".
        const std::string_view token = rest.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        const size_t eq = token.find('=');
        if (!Unescape(token.substr(0, eq), key)) return false;
        // The key alone: a deletion, stored as an empty optional so that replay erases it.
        if (eq == std::string_view::npos) {
            parsed[key] = std::nullopt;
            continue;
        }
        const std::string_view valueText = token.substr(eq + 1);
        int32_t value = 0;
        auto [vp, ve] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
        if (ve != std::errc() || vp != valueText.data() + valueText.size() || valueText.empty()) return false;
        parsed[key] = value;
    }
    // A line without changes is never valid. Flush keeps to this: it writes nothing when nothing
    // changed.
    if (parsed.empty()) return false;
    out = std::move(parsed);
    return true;
}

fs::path SettingsStore::JournalPath(uint64_t segment) const {
    return _dir / (std::string(kJournalPrefix) + std::to_string(segment));
}

// ---- opening -----------------------------------------------------------------------

SettingsStore::SettingsStore(SettingsFileOps* ops) : _ops(ops ? ops : &SettingsFileOps::Real()) {}

// Close also stops the writer thread; destroying a thread that is still joinable would end the
// process.
SettingsStore::~SettingsStore() { Close(); }

namespace {

// The whole of a regular file of sane size; false with errno set when it
// cannot be read, or with `refused` saying why it is not read: a FIFO or a
// device in the file's place would block the start or never end.
bool ReadWhole(const fs::path& path, std::string& text, ino_t* inode = nullptr, std::string* refused = nullptr) {
    text.clear();
    // Sets errno as well, so callers that pass no `refused` still find an error there.
    auto refuse = [&](std::string why) {
        if (refused) *refused = std::move(why);
        errno = EINVAL;
        return false;
    };
    std::error_code ec;
    // Looked at before opening. Links are followed, so a link to a regular file passes. If this
    // look fails, the open below sets the errno that the caller reads.
    const fs::file_type type = fs::status(path, ec).type();
    if (!ec && type != fs::file_type::regular) return refuse("it is " + std::string(Files::DescribeFileType(type)) + ", not a regular file");
    // O_NONBLOCK in case a FIFO took the file's place since the look above: the open would wait
    // for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    // Checked again on the opened descriptor, which can no longer be exchanged for another file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > Files::kMaxSettingsFileBytes) {
        ::close(fd);
        return refuse(S_ISREG(st.st_mode) ? "it is larger than " + std::to_string(Files::kMaxSettingsFileBytes >> 20) + " MiB"
                                          : "it is not a regular file");
    }
    // Taken from the descriptor, so it names the very file whose text is returned.
    if (inode) *inode = st.st_ino;
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            // Restored because the close may have changed it.
            errno = e;
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        // The file may have grown since its size was looked at.
        if (text.size() > Files::kMaxSettingsFileBytes) {
            ::close(fd);
            return refuse("it is larger than " + std::to_string(Files::kMaxSettingsFileBytes >> 20) + " MiB");
        }
    }
    ::close(fd);
    return true;
}

// 0 when there is no file. ReadFiles starts from 0 as well, so "no snapshot before and after"
// compares as unchanged.
ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// Gives the segments in replay order. A folder that cannot be listed gives the ones found so far,
// or none.
std::vector<SettingsStore::Segment> SettingsStore::ListSegments() const {
    std::vector<Segment> segments;
    std::error_code ec;
    const std::string prefix = kJournalPrefix;
    for (fs::directory_iterator it(_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        uint64_t number = 0;
        auto [p, e] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The whole rest of the name must be a number.
        if (e != std::errc() || p != digits.data() + digits.size() || digits.empty())
            continue;  // .corrupt-… and the like
        segments.push_back({number, it->path()});
    }
    // By number, not by name: 10 must be replayed after 9.
    std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.number < b.number; });
    return segments;
}

// Replays one segment onto _entries and stops applying at the first damaged line. Applied means
// there was nothing worse than an unfinished end; Damaged means good lines followed a bad one;
// Foreign means another format, which is left alone. `why` is set for Damaged and NotApplied only.
SettingsStore::SegmentRead SettingsStore::ApplySegment(const std::string& text, const fs::path& path, bool broken,
                                                       std::string& why) {
    const bool v1 = text.compare(0, kJournalHeaderV1.size(), kJournalHeaderV1) == 0;
    const bool v2 = text.compare(0, kJournalHeader.size(), kJournalHeader) == 0;
    if (!v1 && !v2) {
        // Cut inside its header (killed as it was made), or a start that never
        // reached the disk (a power cut leaves zeros): it holds nothing.
        if (kJournalHeader.compare(0, text.size(), text) == 0 || kJournalHeaderV1.compare(0, text.size(), text) == 0 ||
            text[0] == '\0')
            return SegmentRead::Applied;
        Log::Info("Stored settings: \"" + path.string() + "\" is not a journal this build reads; it is left as it is");
        return SegmentRead::Foreign;
    }
    // Version 1 lines are changes on top of the state before them, so they need that state
    // complete. A version 2 segment brings its own and may follow a broken one.
    if (v1 && broken) {
        why = "follows a journal that could not be read whole, so its changes would build a state that never existed";
        return SegmentRead::NotApplied;
    }
    Changes changes;
    size_t pos = kJournalHeader.size();
    int lineNo = 1;
    int damagedLine = 0;  // the first line that is not complete, or 0
    int skipped = 0, goodAfter = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        // Flush writes the newline last, so a line without one was cut short.
        if (nl == std::string::npos) break;  // a torn last line: never completed, never counted
        ++lineNo;
        const bool good = DecodeJournalLine(std::string_view(text).substr(pos, nl - pos), changes);
        if (damagedLine == 0 && good) {
            if (v2 && lineNo == 2) _entries.clear();  // the whole state the segment starts from
            for (auto& [key, value] : changes) {
                if (value)
                    _entries[key] = *value;
                else
                    _entries.erase(key);
            }
        } else if (damagedLine == 0) {
            damagedLine = lineNo;
            ++skipped;
            // Zeros where a line should start: a write the power cut lost while
            // a later one landed. Nothing after it was ever synced (an fsync
            // would have kept the lost write too): the unsynced tail, not damage.
            if (text[pos] == '\0') break;
        } else if (good) {
            ++goodAfter;
        } else {
            ++skipped;
        }
        pos = nl + 1;
    }
    // Bad lines with nothing good after them are taken for the unfinished end; a single good one
    // after them shows damage inside the file.
    if (goodAfter > 0) {
        why = "line " + std::to_string(damagedLine) + " is damaged and " + std::to_string(goodAfter) +
              " complete line(s) follow it; reading stopped there, at the last complete state";
        return SegmentRead::Damaged;
    }
    // What a power cut leaves after the last synced line (torn, junk or zeros).
    if (skipped > 0)
        Log::Info("Stored settings: skipped " + std::to_string(skipped) + " incomplete line(s) at the end of \"" +
                  path.string() + "\"");
    return SegmentRead::Applied;
}

// Reads the snapshot and replays the segments over it. A missing snapshot is no problem and counts
// as empty. False means that the snapshot itself is unreadable or corrupt; faulty segments do not
// make it fail, they are marked to be kept aside.
bool SettingsStore::ReadFiles(std::string& problem, bool& unreadable, int& attempts) {
    // A store writing here may compact while we read: a snapshot replaced
    // between reading it and reading the journal means read both again.
    const fs::path file = filePath();
    for (attempts = 1;; ++attempts) {
        // Every attempt starts from nothing, or the entries of an older snapshot would remain
        // among the new ones.
        _entries.clear();
        problem.clear();
        unreadable = false;
        std::string text;
        ino_t inode = 0;
        std::string refused;
        // A refusal sets errno too, so `refused` is looked at first.
        if (!ReadWhole(file, text, &inode, &refused)) {
            if (!refused.empty() || (errno != ENOENT && errno != ENOTDIR)) {
                problem = "cannot be read: " + (refused.empty() ? Errno(errno) : refused);
                unreadable = true;
                return false;
            }
        } else if (std::string why = Parse(text, _entries); !why.empty()) {
            problem = "is corrupt (" + why + ")";
            return false;
        }
        _foreignSegments.clear();
        _readSegments.clear();
        bool broken = false;  // a segment could not be read whole: later version 1 lines are not applied
        for (const Segment& segment : ListSegments()) {
            std::string journal, refused, why;
            SegmentRead read = SegmentRead::NotApplied;
            // Such a number could leave no room for the next segment, so the file is set aside and
            // its changes are not applied.
            if (segment.number > kMaxSegmentNumber) {
                why = "is numbered above " + std::to_string(kMaxSegmentNumber) + ", which no store gives";
            } else if (!ReadWhole(segment.path, journal, nullptr, &refused)) {
                // A compaction took it away between the listing and the read. The inode check at
                // the end then brings another attempt.
                if (refused.empty() && errno == ENOENT) continue;  // removed meanwhile by the copy that writes here
                why = "cannot be read: " + (refused.empty() ? Errno(errno) : refused);
                broken = true;
            } else {
                read = ApplySegment(journal, segment.path, broken, why);
            }
            if (read == SegmentRead::Foreign) {
                _foreignSegments.push_back(segment.number);
                continue;
            }
            if (read == SegmentRead::Damaged) broken = true;
            // Said on the first attempt only, or a retry would repeat each message.
            if (read != SegmentRead::Applied && attempts == 1) {
                // One error per fault: a segment left out because an earlier one is broken is that one's.
                const std::string message = "Stored settings journal \"" + segment.path.string() + "\" " + why +
                                            "; it is kept aside as \"" + segment.path.filename().string() +
                                            ".corrupt-<time>\"";
                if (read == SegmentRead::NotApplied && !why.empty() && why.rfind("follows", 0) == 0) Log::Info(message);
                else Log::Error(message);
            }
            // Foreign segments never get here, so no compaction removes them.
            _readSegments.push_back({segment, read != SegmentRead::Applied});
        }
        // Compactions install the snapshot by renaming a new file over it, which changes the
        // inode. Five attempts at most, so a busy writer cannot hold up the start for ever.
        if (InodeOf(file) == inode || attempts >= 5) return true;
    }
}

// Starts from a clean slate, reads the files and plans the first compaction. It returns false when
// the snapshot was unusable, but the store is open and usable even then. The directory is not
// created here; the first Flush does that.
bool SettingsStore::Open(const fs::path& dir) {
    Close();
    _dir = dir;
    // Set before anything can fail, so StoredSettings::Store does not open it again on each call.
    _open = true;
    _writeBlocked = false;
    _readOnly = false;
    _failureReported = false;
    _writerErrorReported = false;
    _saveProblem.clear();
    _openedFingerprint.clear();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = false;
        _writerError.clear();
        _folded.clear();
    }
    RemoveStaleTempFiles();

    std::string problem;
    bool unreadable = false;
    int attempts = 0;
    const bool read = ReadFiles(problem, unreadable, attempts);
    if (!read) {
        // Drops what was read before the fault, so the defaults apply.
        _entries.clear();
        MoveAside(problem);
    }
    // Listed again, because MoveAside may have renamed the segments.
    const std::vector<Segment> segments = ListSegments();
    // The lock is taken when this copy first writes; what it read must still
    // be there then, or another copy wrote in between.
    _openedFingerprint = Fingerprint();
    if (read && !segments.empty()) {
        // An earlier run's journal is folded into the snapshot at once, unless
        // another running copy of the game writes here.
        std::string lockError;
        bool busy = false;
        // Only a lock held elsewhere makes this copy read-only. After another failure the next
        // Flush tries again.
        if (!TakeDirectoryLock(lockError, &busy) && busy) _readOnly = true;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // What the files hold now: the first compaction writes this, without waiting for a Flush.
    _flushedEntries = _entries;
    uint64_t highest = 0;
    for (const Segment& segment : segments)
        if (segment.number <= kMaxSegmentNumber) highest = std::max(highest, segment.number);
    // Foreign and damaged segments count too, so a new segment never takes a name in use: with 3
    // and 7 present the next is 8.
    _nextSegment = highest + 1;
    _compactWanted = false;
    // The segments read are handed to the first compaction, which removes them or keeps them
    // aside.
    if (read) _folded = std::move(_readSegments);
    _readSegments.clear();
    if (!_folded.empty() && _lockFd >= 0 && !_writeBlocked) {
        _compactWanted = true;
        // The new thread first waits for _mutex, so it sees nothing before Open is done.
        StartWriter();
    }
    return read;
}

// Renames the bad snapshot, so its contents are kept and the next save cannot overwrite them. If
// that is impossible, _writeBlocked makes every Flush of this run fail.
bool SettingsStore::MoveAside(const std::string& reason) {
    const fs::path file = filePath();
    const std::string stamp = ".corrupt-" + TimeStamp();
    std::string aside = file.string() + stamp;
    std::error_code ec;
    // Looks for a free name by adding -2, -3 and so on. symlink_status also sees a link that leads
    // nowhere, which exists all the same.
    for (int n = 2; fs::symlink_status(aside, ec).type() != fs::file_type::not_found && n < 1000; ++n)
        aside = file.string() + stamp + "-" + std::to_string(n);
    if (_readOnly) {
        // The running copy that writes here owns the file; this one only reads.
        _writeBlocked = true;
        Log::Error("Stored settings file \"" + file.string() + "\" " + reason +
                   "; another running copy writes here, so this one starts from defaults and saves nothing");
        return false;
    }
    if (!_ops->Rename(file, aside)) {
        _writeBlocked = true;
        Log::Error("Stored settings file \"" + file.string() + "\" " + reason + "; it could not be moved aside (" +
                   Errno(errno) + "), so settings start from defaults and will not be saved this run");
        return false;
    }
    // The journal held changes to that file: it goes aside with it, so it
    // is never replayed over the defaults.
    for (const Segment& segment : ListSegments()) _ops->Rename(segment.path, segment.path.string() + stamp);
    std::string syncError;
    _ops->SyncDirectory(_dir, syncError);  // best effort: the move is not what must survive
    Log::Error("Stored settings file \"" + file.string() + "\" " + reason + "; kept aside as \"" + aside +
               "\", settings start from defaults");
    return false;
}

void SettingsStore::RemoveStaleTempFiles() const {
    // A compaction killed half-way leaves settings.txt.tmp-<pid>; it was
    // never the real file, so it goes once its writer is gone.
    std::error_code ec;
    const std::string prefix = std::string(kFileName) + std::string(kTempMarker);
    for (fs::directory_iterator it(_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pidText = name.substr(prefix.size());
        long pid = 0;
        auto [p, e] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
        if (e != std::errc() || p != pidText.data() + pidText.size() || pid <= 0) continue;
        // Signal 0 only asks whether the process exists. ESRCH alone means that it is gone; being
        // refused permission means that it is alive, and the file stays.
        if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code rmError;
            fs::remove(it->path(), rmError);
        }
    }
}

// Describes the snapshot and journal files by name, inode, size and modification time, without
// reading them. A replaced file shows by its inode, an appended one by its size. Flush compares
// this with the print taken at opening.
std::string SettingsStore::Fingerprint() const {
    std::string print;
    std::error_code ec;
    for (fs::directory_iterator it(_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kFileName, 0) != 0 && name.rfind(kJournalPrefix, 0) != 0) continue;
        struct stat st {};
        // A file removed since the listing is left out, as if it had never been listed.
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        print += name + ' ' + std::to_string(st.st_ino) + ' ' + std::to_string(st.st_size) + ' ' +
                 std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + '\n';
    }
    // Listing order is the file system's: sort the lines so equal folders print alike.
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos < print.size();) {
        const size_t nl = print.find('\n', pos);
        lines.emplace_back(print.data() + pos, nl - pos);
        pos = nl + 1;
    }
    std::sort(lines.begin(), lines.end());
    std::string sorted;
    for (std::string_view line : lines) (sorted += line) += '\n';
    return sorted;
}

// Makes this copy the only writer of the directory until Close. It does not wait. `busy` is true
// only if another holder has the lock, so callers can tell that from a plain error.
bool SettingsStore::TakeDirectoryLock(std::string& error, bool* busy) {
    if (busy) *busy = false;
    // Already held: a second open would be a separate flock holder and would be refused by our own
    // lock.
    if (_lockFd >= 0) return true;
    const fs::path path = _dir / kLockName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open \"" + path.string() + "\": " + Errno(errno);
        return false;
    }
    // The kernel drops this lock when the process ends, even if it is killed, so the lock file may
    // stay behind.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fd);
        error = e == EWOULDBLOCK ? "another running copy of the game is writing to \"" + _dir.string() + "\""
                                 : "cannot lock \"" + path.string() + "\": " + Errno(e);
        if (busy) *busy = e == EWOULDBLOCK;
        return false;
    }
    _lockFd = fd;
    return true;
}

// Stops the writer, which first folds what was flushed into the snapshot. Changes that were not
// flushed are dropped. It may be called when nothing is open.
void SettingsStore::Close() {
    // Before the lock is released: the writer's last compaction must not meet another copy's
    // writes.
    StopWriter();
    ReportWriterError();
    if (_lockFd >= 0) {
        ::close(_lockFd);  // releases the lock
        _lockFd = -1;
    }
    _entries.clear();
    _changes.clear();
    _flushedEntries.clear();
    _open = false;
    _dirty = false;
}

// ---- reading and writing ------------------------------------------------------------------

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto it = _entries.find(key);
    return it == _entries.end() ? defaultValue : it->second;
}

// Changes memory only; Flush saves. Setting a key to the value it already has changes nothing and
// makes no Flush necessary.
void SettingsStore::SetInt(std::string_view key, int32_t value) {
    if (key.empty()) {
        Log::Error("Stored settings: an empty key cannot be stored");
        return;
    }
    auto it = _entries.find(key);
    if (it == _entries.end()) {
        _entries.emplace(std::string(key), value);
    } else if (it->second != value) {
        it->second = value;
    } else {
        return;
    }
    // One change per key, the latest: a deleted key that is set again is written as a value.
    auto change = _changes.find(key);
    if (change == _changes.end())
        _changes.emplace(std::string(key), value);
    else
        change->second = value;
    _dirty = true;
}

bool SettingsStore::HasKey(std::string_view key) const { return _entries.find(key) != _entries.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = _entries.find(key);
    if (it == _entries.end()) return;
    // Before the erase, which ends the life of it->first.
    _changes[it->first] = std::nullopt;
    _entries.erase(it);
    _dirty = true;
}

void SettingsStore::DeleteAll() {
    if (_entries.empty()) return;
    // Every key gets its own deletion, since a journal line has no way to say "all".
    for (const auto& [key, _] : _entries) _changes[key] = std::nullopt;
    _entries.clear();
    _dirty = true;
}

std::vector<std::string> SettingsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_entries.size());
    for (const auto& [k, _] : _entries) keys.push_back(k);
    return keys;
}

// Keeps the reason for SaveProblem and logs the first failure of a series only. It returns false,
// so a caller can fail and return in one statement. A successful Flush starts a new series.
bool SettingsStore::Fail(const std::string& what) {
    _saveProblem = what;
    if (!_failureReported)
        Log::Error("Stored settings could not be saved to \"" + _dir.string() + "\": " + what +
                   " (later failures are not reported until a save succeeds)");
    _failureReported = true;
    return false;
}

void SettingsStore::ReportWriterError() {
    std::string error;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Copied, so that logging happens without the mutex and the writer does not wait for it.
        error = _writerError;
    }
    if (error.empty()) {
        _writerErrorReported = false;
    } else if (!_writerErrorReported) {
        Log::Error("Stored settings in \"" + _dir.string() + "\" could not be made safe on disk: " + error +
                   " (later failures are not reported until one succeeds)");
        _writerErrorReported = true;
    }
}

// Appends the changes since the last successful Flush as one journal line. True means that the
// system took the write; the sync comes later, and WaitUntilDurable waits for it. After a failure
// _changes and _dirty stay as they are, so the next call tries again.
bool SettingsStore::Flush() {
    if (!_dirty) return true;
    if (_writeBlocked) return false;  // reported when the file was opened
    if (_readOnly)
        return Fail("another running copy of the game writes there, so this copy saves nothing this run "
                    "(its changes stay in memory)");
    ReportWriterError();
    std::string error;
    // The first write of this copy, or one after a lock that failed for another reason than a busy
    // directory.
    if (_lockFd < 0) {
        std::error_code ec;
        if (!fs::is_directory(_dir, ec)) {
            fs::create_directories(_dir, ec);
            if (ec) return Fail("cannot create the directory: " + ec.message());
            if (_dir.has_parent_path()) _ops->SyncDirectory(_dir.parent_path(), error);  // the new directory's entry
        }
        bool busy = false;
        if (!TakeDirectoryLock(error, &busy)) {
            _readOnly = busy;
            return Fail(busy ? error + ", so this copy saves nothing this run (its changes stay in memory)" : error);
        }
        // Open read the files without the lock: if a copy wrote them since, this view is stale.
        if (Fingerprint() != _openedFingerprint) {
            // Holds until the store is opened again, since nothing else reads the files anew.
            _readOnly = true;
            return Fail("another copy of the game wrote there after this one read the files, so this copy saves "
                        "nothing this run rather than write over it (its changes stay in memory)");
        }
    }
    StartWriter();
    // _line is kept between calls, and the writer never touches it, so no lock is needed yet.
    EncodeJournalLine(_changes, _line);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        const std::string* text = &_line;
        if (_journalFd < 0) {
            if (!OpenSegmentLocked(error)) return Fail(error);
            // A new segment starts with the whole state (deletions included, so
            // it is never empty): it never depends on an older segment's lines.
            Changes whole = _changes;
            // Laid over the changes, so current values win and only the deletions remain from
            // them. With a=1 present and b deleted the line holds "a=1 b"; after DeleteAll it
            // holds deletions only.
            for (const auto& [key, value] : _entries) whole[key] = value;
            _segmentStart.assign(kJournalHeader);
            std::string line;
            EncodeJournalLine(whole, line);
            _segmentStart += line;
            text = &_segmentStart;
        }
        if (!_ops->Write(_journalFd, *text, _journalFile)) {
            // Taken at once: the steps below may change errno.
            const int e = errno;
            // A part of the line may be in the file: nothing may follow it
            // there, so the next flush starts a new segment.
            _retired.push_back({_journalFd, _journalFile});
            _journalFd = -1;
            _wake.notify_one();
            return Fail("cannot write \"" + _journalFile.string() + "\": " + Errno(e));
        }
        // Only after the write succeeded: a compaction saves _flushedEntries and must not include
        // changes the caller was told had failed.
        for (const auto& [key, value] : _changes) {
            if (value)
                _flushedEntries[key] = *value;
            else
                _flushedEntries.erase(key);
        }
        // The delay runs from the first unsynced line. Later lines do not push it back, so steady
        // flushing cannot put the sync off for ever.
        if (_linesSynced == _linesWritten) _firstUnsynced = std::chrono::steady_clock::now();
        ++_linesWritten;
        _journalBytes += text->size();
        if (_journalBytes >= _compactAfterBytes) _compactWanted = true;
    }
    _wake.notify_one();
    _changes.clear();
    _dirty = false;
    _failureReported = false;
    _saveProblem.clear();
    WriterRoundHere();
    return true;
}

// ---- the writer thread ---------------------------------------------------------------------

bool SettingsStore::OpenSegmentLocked(std::string& error) {
    if (_nextSegment > kMaxSegmentNumber) {
        error = "no journal number is left above " + std::to_string(kMaxSegmentNumber);
        return false;
    }
    // Used up even if the open fails, so a number whose file exists already is not tried twice.
    const uint64_t number = _nextSegment++;
    const fs::path path = JournalPath(number);
    // O_EXCL: a segment is always a new file, never a continuation of one that may end in half a
    // line.
    const int fd = _ops->Open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create \"" + path.string() + "\": " + Errno(errno);
        return false;
    }
    // Its header goes with its first line, in one write.
    _folded.push_back({{number, path}, false});
    _journalFd = fd;
    _journalFile = path;
    // The file's directory entry needs a sync of its own, which SyncLocked or a compaction does.
    _journalEntryUnsynced = true;
    return true;
}

bool SettingsStore::WriterStarted() const {
#ifdef __EMSCRIPTEN__
    return _writerHere;
#else
    return _writer.joinable();
#endif
}

void SettingsStore::StartWriter() {
#ifdef __EMSCRIPTEN__
    _writerHere = true;  // no threads in the page: the writer's rounds run in the calls that ask for them
#else
    if (_writer.joinable()) return;
    _writer = std::thread([this] { WriterLoop(); });
#endif
}

// The page's replacement for one pass of WriterLoop, run on the calling thread and without the
// delay. Elsewhere it does nothing.
void SettingsStore::WriterRoundHere() {
#ifdef __EMSCRIPTEN__
    if (!_writerHere) return;
    std::unique_lock<std::mutex> lock(_mutex);
    const bool unsynced = _linesSynced < _linesWritten || !_retired.empty();
    if (unsynced && !_compactWanted) SyncLocked(lock);
    if (_compactWanted) CompactLocked(lock);
    _syncNow = false;
#endif
}

// Lets the writer finish its pending work, waits for its end and sets the counters back for the
// next Open. It must be called without _mutex, which the thread needs to finish.
void SettingsStore::StopWriter() {
    if (!WriterStarted()) return;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
        // At exit: what was flushed is folded into the snapshot.
        if (_linesWritten > 0 || _journalFd >= 0) _compactWanted = true;
    }
#ifdef __EMSCRIPTEN__
    WriterRoundHere();
    _writerHere = false;
#else
    _wake.notify_one();
    _writer.join();
#endif
    std::lock_guard<std::mutex> lock(_mutex);
    // Files the writer did not get to are synced and closed here. The thread has ended, so nobody
    // else uses them.
    CloseRetired(_retired, true);
    if (_journalFd >= 0) {
        _ops->Close(_journalFd, _journalFile);
        _journalFd = -1;
    }
    _linesWritten = _linesSynced = 0;
    _journalBytes = 0;
    _syncNow = _compactWanted = false;
}

// Each pass waits, or syncs, or compacts, and then looks at the state afresh, so a wake-up without
// cause does no harm. The mutex is held except while waiting and during the disk work inside
// SyncLocked and CompactLocked.
void SettingsStore::WriterLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    while (true) {
        const bool unsynced = _linesSynced < _linesWritten || !_retired.empty();
        if (!unsynced && !_compactWanted) {
            // Only when nothing is left to do, so a stop never drops pending work.
            if (_stop) break;
            _syncNow = false;
            _done.notify_all();
            _wake.wait(lock);
            continue;
        }
        if (unsynced && !_stop && !_syncNow && !_compactWanted) {
            // Lines that come in the meantime share the one fsync.
            const auto due = _firstUnsynced + _syncDelay;
            // With a delay of 100 ms, lines flushed at 0 and 40 ms are both synced at 100.
            // WaitUntilDurable, a stop or a wanted compaction ends the wait early.
            if (std::chrono::steady_clock::now() < due) {
                _wake.wait_until(lock, due);
                continue;
            }
        }
        // A compaction puts the lines in the synced snapshot: no separate sync.
        if (unsynced && !_compactWanted) SyncLocked(lock);
        if (_compactWanted) CompactLocked(lock);
        _done.notify_all();
    }
    _done.notify_all();
}

// Closes the files and empties the list, so none is closed twice. Callers that have synced them
// already pass false.
void SettingsStore::CloseRetired(std::vector<Retired>& retired, bool sync) {
    for (Retired& r : retired) {
        if (sync) _ops->Sync(r.fd, r.path);
        _ops->Close(r.fd, r.path);
    }
    retired.clear();
}

// Called and left with the mutex held, but releases it during the fsyncs, so that Flush never
// waits for the disk. What it needs is copied first.
void SettingsStore::SyncLocked(std::unique_lock<std::mutex>& lock) {
    // Lines flushed while the mutex is free are not counted as synced; they get a round of their
    // own.
    const uint64_t target = _linesWritten;
    const int fd = _journalFd;  // only this thread closes journal files
    const fs::path file = _journalFile;
    const bool entry = _journalEntryUnsynced;
    std::vector<Retired> retired;
    // The retired files now belong to this call, which closes them below.
    retired.swap(_retired);
    lock.unlock();

    std::string error;
    bool ok = true;
    // A failure does not end the loop: each file still gets its sync, and the first error is the
    // one kept.
    for (const Retired& r : retired)
        if (!_ops->Sync(r.fd, r.path) && ok) {
            ok = false;
            error = "cannot sync \"" + r.path.string() + "\": " + Errno(errno);
        }
    CloseRetired(retired, false);
    if (fd >= 0 && !_ops->Sync(fd, file) && ok) {
        ok = false;
        error = "cannot sync \"" + file.string() + "\": " + Errno(errno);
    }
    // A new segment's name must be on disk too, or a power cut loses the file.
    if (ok && fd >= 0 && entry) ok = _ops->SyncDirectory(_dir, error);

    lock.lock();
    if (ok) {
        _linesSynced = std::max(_linesSynced, target);
        // Flush may have begun another segment meanwhile, whose name is not synced yet. The number
        // cannot have been reused, because a retired file stays open until this thread closes it.
        if (fd == _journalFd && entry) _journalEntryUnsynced = false;
        _writerError.clear();
    } else {
        _writerError = error;
        _linesSynced = std::max(_linesSynced, target);  // reported; retried at the next flush's sync
    }
    ++_syncRound;
}

// Replaces the snapshot in one step: write a temporary file, sync it, rename it over the old one,
// sync the directory. Whenever it stops, the old or the new snapshot is there in full. On false
// the new one may already be in place, with only the directory sync failed.
bool SettingsStore::WriteSnapshot(const Entries& entries, std::string& error) {
    const fs::path file = filePath();
    const fs::path temp = file.string() + std::string(kTempMarker) + std::to_string(::getpid());
    const std::string text = Serialize(entries);
    const int fd = _ops->Open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create \"" + temp.string() + "\": " + Errno(errno);
        return false;
    }
    // For failures while `fd` is open: builds the message before the clean-up can change errno.
    auto failed = [&](const std::string& what) {
        error = what + " \"" + temp.string() + "\": " + Errno(errno);
        const int e = errno;
        _ops->Close(fd, temp);
        _ops->Remove(temp);
        errno = e;
        return false;
    };
    if (!_ops->Write(fd, text, temp)) return failed("cannot write");
    // The data first: a rename must never install a file whose contents a
    // power cut can still take away.
    if (!_ops->Sync(fd, temp)) return failed("cannot sync");
    // Does not use `failed`, which would close the descriptor a second time.
    if (!_ops->Close(fd, temp)) {
        error = "cannot close \"" + temp.string() + "\": " + Errno(errno);
        _ops->Remove(temp);
        return false;
    }
    if (!_ops->Rename(temp, file)) {
        error = "cannot replace \"" + file.string() + "\": " + Errno(errno);
        _ops->Remove(temp);
        return false;
    }
    // Then the rename itself, before the journal it replaces is removed.
    return _ops->SyncDirectory(_dir, error);
}

// Folds the flushed state into a new snapshot and then removes the segments it covers. Like
// SyncLocked it holds the mutex only at the beginning and the end. If the snapshot fails, no
// segment is touched and the list goes back for the next try.
void SettingsStore::CompactLocked(std::unique_lock<std::mutex>& lock) {
    // A copy, as Flush changes the original while the mutex is free. It matches coveredLines,
    // since both are read under one lock.
    const Entries snapshot = _flushedEntries;
    const uint64_t coveredLines = _linesWritten;
    // The next flush starts a new segment; the old ones are all in the snapshot.
    if (_journalFd >= 0) {
        _retired.push_back({_journalFd, _journalFile});
        _journalFd = -1;
    }
    std::vector<Retired> retired;
    retired.swap(_retired);
    // Exactly the segments folded in so far: one made from here on is the next compaction's.
    std::vector<Folded> folded;
    folded.swap(_folded);
    const bool entryUnsynced = _journalEntryUnsynced;
    _journalEntryUnsynced = false;
    _compactWanted = false;
    _journalBytes = 0;
    lock.unlock();

    std::string error;
    // Keeps the first error only, and passes `ok` through so that it can stand inside a condition.
    auto note = [&](bool ok, const std::string& what, const fs::path& path) {
        if (!ok && error.empty()) error = what + " \"" + path.string() + "\": " + Errno(errno);
        return ok;
    };
    // Every line the snapshot holds is made durable first: a segment that
    // outlives its removal then replays to the snapshot, never to a part of it.
    bool linesSafe = true;
    // note stands before linesSafe in the &&, so every file is synced even after one has failed.
    for (const Retired& r : retired) linesSafe = note(_ops->Sync(r.fd, r.path), "cannot sync", r.path) && linesSafe;
    for (const Folded& f : folded) {
        // Synced just above through its own descriptor.
        const bool open = std::any_of(retired.begin(), retired.end(), [&](const Retired& r) { return r.path == f.segment.path; });
        if (open) continue;
        const int fd = _ops->Open(f.segment.path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0);
        if (fd < 0) {
            // A missing segment has nothing to lose, and one that is kept aside holds nothing the
            // snapshot needs.
            if (errno != ENOENT && !f.keepAside) linesSafe = note(false, "cannot open", f.segment.path) && linesSafe;
            continue;
        }
        if (!f.keepAside) linesSafe = note(_ops->Sync(fd, f.segment.path), "cannot sync", f.segment.path) && linesSafe;
        _ops->Close(fd, f.segment.path);
    }
    const bool saved = linesSafe && WriteSnapshot(snapshot, error);
    bool ok = saved;
    if (saved) {
        // Oldest first. If this stops half-way, the newest segments remain, and they replay to the
        // snapshot's state. With 4 removed before 3, a stop in between would leave 3 to bring back
        // its older values.
        std::sort(folded.begin(), folded.end(),
                  [](const Folded& a, const Folded& b) { return a.segment.number < b.segment.number; });
        const std::string aside = ".corrupt-" + TimeStamp();
        for (const Folded& f : folded) {
            // Its new name no longer ends in a plain number, so ListSegments passes over it from
            // now on.
            if (f.keepAside)
                ok = note(_ops->Rename(f.segment.path, f.segment.path.string() + aside), "cannot keep aside",
                          f.segment.path) && ok;
            else
                ok = note(_ops->Remove(f.segment.path), "cannot remove", f.segment.path) && ok;
        }
    } else if (linesSafe && entryUnsynced) {
        // The lines stay where they are: the live segment's name must be on disk too.
        linesSafe = _ops->SyncDirectory(_dir, error);
    }
    CloseRetired(retired, false);

    lock.lock();
    // Put in front: segments that Flush made meanwhile are already in _folded and are newer.
    if (!saved) _folded.insert(_folded.begin(), folded.begin(), folded.end());
    if (!saved && !linesSafe && entryUnsynced) _journalEntryUnsynced = true;
    // Even without a new snapshot these lines are safe, because the segments were synced.
    if (linesSafe) _linesSynced = std::max(_linesSynced, coveredLines);
    if (saved) ++_compactions;
    if (ok) _writerError.clear();
    else _writerError = error;
    // Counts failed rounds too, or CompactNow would wait for ever after an error.
    ++_compactRound;
}

// Waits until the lines flushed so far have been synced, and returns whether the writer has no
// error. Changes that were not flushed are not covered.
bool SettingsStore::WaitUntilDurable() {
    if (!WriterStarted()) return _open;  // nothing was flushed, so nothing waits
    WriterRoundHere();
    std::unique_lock<std::mutex> lock(_mutex);
    const uint64_t target = _linesWritten;
    // Ends the writer's delay, so the sync starts at once.
    _syncNow = true;
    _wake.notify_one();
    _done.wait(lock, [&] { return (_linesSynced >= target && _retired.empty()) || !WriterStarted(); });
    const bool ok = _writerError.empty();
    lock.unlock();
    ReportWriterError();
    return ok;
}

// Asks for a compaction and waits for a round to end. It is refused when this copy may not write,
// and it takes the directory lock if no Flush has done so.
bool SettingsStore::CompactNow() {
    if (!_open || _writeBlocked || _readOnly) return false;
    std::string error;
    if (!TakeDirectoryLock(error)) return Fail(error);
    StartWriter();
    std::unique_lock<std::mutex> lock(_mutex);
    const uint64_t round = _compactRound;
    _compactWanted = true;
#ifdef __EMSCRIPTEN__
    // WriterRoundHere takes the mutex itself, and a std::mutex cannot be locked twice by one
    // thread.
    lock.unlock();
    WriterRoundHere();
    lock.lock();
#endif
    _wake.notify_one();
    _done.wait(lock, [&] { return _compactRound > round; });
    const bool ok = _writerError.empty();
    lock.unlock();
    ReportWriterError();
    return ok;
}

void SettingsStore::SetSyncDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(_mutex);
    _syncDelay = delay;
}

void SettingsStore::SetCompactAfterBytes(size_t bytes) {
    // Looked at by the next Flush, which compares it with the bytes written since the last
    // compaction.
    std::lock_guard<std::mutex> lock(_mutex);
    _compactAfterBytes = bytes;
}

// The state as of the last successful Flush, synced or not. It is returned as a copy, since the
// original may change once the mutex is released.
SettingsStore::Entries SettingsStore::SavedEntries() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _open ? _flushedEntries : Entries{};
}

// A failed Flush comes before an error of the writer thread; empty means that neither is known.
std::string SettingsStore::SaveProblem() const {
    if (!_saveProblem.empty()) return _saveProblem;
    std::lock_guard<std::mutex> lock(_mutex);
    return _writerError;
}

uint64_t SettingsStore::CompactionCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _compactions;
}

// ---- the static facade -----------------------------------------------------------------------

namespace {
// A pointer, so that Close can destroy the store and a later call can make a new one.
std::unique_ptr<SettingsStore>& Global() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}
}  // namespace

// Gives the shared store and opens the default directory if none is open. The reference is good
// only until StoredSettings::Close.
SettingsStore& StoredSettings::Store() {
    auto& s = Global();
    if (!s) s = std::make_unique<SettingsStore>();
    if (!s->IsOpen()) s->Open(DefaultDirectory());
    return *s;
}

bool StoredSettings::Open(const fs::path& dir) {
    auto& s = Global();
    if (!s) s = std::make_unique<SettingsStore>();
    // Closes the directory that was open before, folding its journal.
    return s->Open(dir);
}

fs::path StoredSettings::DefaultDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative path is ignored, or the settings would depend on the directory the game was
    // started from.
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "brightkeep";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // Without HOME the user database is asked for the home directory.
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    if (home && *home) return fs::path(home) / ".local" / "share" / "brightkeep";
    // The last resort, relative to the working directory.
    return fs::path("brightkeep-data");
}

fs::path StoredSettings::Directory() { return Store().directory(); }
fs::path StoredSettings::FilePath() { return Store().filePath(); }
int32_t StoredSettings::GetInt(std::string_view key, int32_t defaultValue) { return Store().GetInt(key, defaultValue); }
void StoredSettings::SetInt(std::string_view key, int32_t value) { Store().SetInt(key, value); }
bool StoredSettings::HasKey(std::string_view key) { return Store().HasKey(key); }
void StoredSettings::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void StoredSettings::DeleteAll() { Store().DeleteAll(); }
bool StoredSettings::Flush() {
    const WorkScope work("settings flush");
    return Store().Flush();
}
bool StoredSettings::WaitUntilDurable() {
    const WorkScope work("settings made durable");
    // Nothing open, nothing to make safe (and no reason to open the default directory).
    auto& s = Global();
    return !s || !s->IsOpen() || s->WaitUntilDurable();
}
std::vector<std::string> StoredSettings::Keys() { return Store().Keys(); }

// The values in memory, including changes that no Flush has saved; SavedEntries gives the saved
// ones.
std::vector<std::pair<std::string, int32_t>> StoredSettings::AllEntries() {
    const auto& e = Store().entries();
    return {e.begin(), e.end()};
}

std::vector<std::pair<std::string, int32_t>> StoredSettings::SavedEntries() {
    const SettingsStore::Entries saved = Store().SavedEntries();
    return {saved.begin(), saved.end()};
}

std::string StoredSettings::SaveProblem() {
    SettingsStore& store = Store();
    std::string problem = store.SaveProblem();
    // Only when no failure is known, since that would be the better explanation.
    if (problem.empty() && store.HasUnflushedChanges()) problem = "changes made since the last flush are not saved";
    return problem;
}

// Destroying the store closes it, which stops the writer and frees the directory lock.
void StoredSettings::Close() { Global().reset(); }

}  // namespace Engine
