#include "engine/settings/StoredSettings.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Files.h"
#include "engine/core/Log.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "brightkeep-settings 1\n";
constexpr std::string_view kTempMarker = ".tmp-";

uint32_t Crc32(std::string_view data) {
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

bool NeedsEscape(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '%' || c == '='; }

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

bool Unescape(std::string_view in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c == '%') {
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

// Writes all of `data` to fd; false with errno set on failure.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool FsyncDirectory(const fs::path& dir, std::string& error) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open directory \"" + dir.string() + "\": " + Errno(errno);
        return false;
    }
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    const int e = errno;
    ::close(fd);
    if (rc != 0) {
        error = "cannot sync directory \"" + dir.string() + "\": " + Errno(e);
        return false;
    }
    return true;
}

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

std::string SettingsStore::Serialize(const Entries& entries) {
    std::string out(kHeader);
    for (const auto& [key, value] : entries) {
        AppendEscaped(out, key);
        out += '=';
        out += std::to_string(value);
        out += '\n';
    }
    char end[64];
    std::snprintf(end, sizeof end, "end %zu %08x\n", entries.size(), static_cast<unsigned>(Crc32(out)));
    out += end;
    return out;
}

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
        if (line.substr(0, 4) == "end ") {
            // "end <count> <crc32>" then nothing more.
            const std::string_view rest = line.substr(4);
            const size_t space = rest.find(' ');
            if (space == std::string_view::npos) return where + "malformed end line";
            size_t count = 0;
            auto [p1, e1] = std::from_chars(rest.data(), rest.data() + space, count);
            if (e1 != std::errc() || p1 != rest.data() + space) return where + "malformed end line";
            const std::string_view crcText = rest.substr(space + 1);
            uint32_t crc = 0;
            auto [p2, e2] = std::from_chars(crcText.data(), crcText.data() + crcText.size(), crc, 16);
            if (e2 != std::errc() || p2 != crcText.data() + crcText.size() || crcText.size() != 8)
                return where + "malformed end line";
            if (count != parsed.size())
                return where + "holds " + std::to_string(parsed.size()) + " entries, the end line says " + std::to_string(count);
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
        auto [p, ec] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), value);
        if (ec != std::errc() || p != valueText.data() + valueText.size() || valueText.empty())
            return where + "value is not an integer";
        if (value < INT32_MIN || value > INT32_MAX) return where + "value out of the 32-bit range";
        if (!parsed.emplace(key, static_cast<int32_t>(value)).second) return where + "duplicate key \"" + key + "\"";
        pos = nl + 1;
    }
}

// ---- opening -----------------------------------------------------------------------

bool SettingsStore::Open(const fs::path& dir) {
    _dir = dir;
    _entries.clear();
    _open = true;
    _dirty = false;
    _writeBlocked = false;
    _failureReported = false;
    RemoveStaleTempFiles();

    // Only a regular file of sane size is read: a FIFO or a device in its
    // place would block the start or fill memory.
    std::string text, problem;
    switch (Files::ReadRegularFile(filePath(), Files::kMaxSettingsFileBytes, text, problem)) {
        case Files::ReadStatus::NotFound: return true;  // fresh install
        case Files::ReadStatus::Refused: return MoveAside("cannot be read: it " + problem);
        case Files::ReadStatus::Ok: break;
    }
    Entries parsed;
    problem = Parse(text, parsed);
    if (!problem.empty()) return MoveAside("is corrupt (" + problem + ")");
    _entries = std::move(parsed);
    return true;
}

bool SettingsStore::MoveAside(const std::string& reason) {
    const fs::path file = filePath();
    const std::string base = file.string() + ".corrupt-" + TimeStamp();
    std::string aside = base;
    std::error_code ec;
    for (int n = 2; fs::symlink_status(aside, ec).type() != fs::file_type::not_found && n < 1000; ++n)
        aside = base + "-" + std::to_string(n);
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        _writeBlocked = true;
        Log::Error("Stored settings file \"" + file.string() + "\" " + reason + "; it could not be moved aside (" +
                   Errno(errno) + "), so settings start from defaults and will not be saved this run");
        return false;
    }
    std::string syncError;
    FsyncDirectory(_dir, syncError);  // best effort: the move is not what must survive
    Log::Error("Stored settings file \"" + file.string() + "\" " + reason + "; kept aside as \"" + aside +
               "\", settings start from defaults");
    return false;
}

void SettingsStore::RemoveStaleTempFiles() const {
    // A flush killed half-way leaves settings.txt.tmp-<pid>; it was never the
    // real file, so it goes once its writer is gone.
    std::error_code ec;
    const std::string prefix = std::string(kFileName) + std::string(kTempMarker);
    for (fs::directory_iterator it(_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::string pidText = name.substr(prefix.size());
        long pid = 0;
        auto [p, e] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
        if (e != std::errc() || p != pidText.data() + pidText.size() || pid <= 0) continue;
        if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code rmError;
            fs::remove(it->path(), rmError);
        }
    }
}

// ---- reading and writing ------------------------------------------------------------------

int32_t SettingsStore::GetInt(std::string_view key, int32_t defaultValue) const {
    auto it = _entries.find(key);
    return it == _entries.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int32_t value) {
    if (key.empty()) {
        Log::Error("Stored settings: an empty key cannot be stored");
        return;
    }
    auto it = _entries.find(key);
    if (it == _entries.end()) {
        _entries.emplace(std::string(key), value);
        _dirty = true;
    } else if (it->second != value) {
        it->second = value;
        _dirty = true;
    }
}

bool SettingsStore::HasKey(std::string_view key) const { return _entries.find(key) != _entries.end(); }

void SettingsStore::DeleteKey(std::string_view key) {
    auto it = _entries.find(key);
    if (it == _entries.end()) return;
    _entries.erase(it);
    _dirty = true;
}

void SettingsStore::DeleteAll() {
    if (_entries.empty()) return;
    _entries.clear();
    _dirty = true;
}

std::vector<std::string> SettingsStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_entries.size());
    for (const auto& [k, _] : _entries) keys.push_back(k);
    return keys;
}

bool SettingsStore::Flush() {
    if (!_dirty) return true;
    if (_writeBlocked) return false;  // reported when the file was opened
    const fs::path file = filePath();
    const fs::path temp = file.string() + std::string(kTempMarker) + std::to_string(::getpid());
    std::string error;
    auto fail = [&](std::string what) {
        if (!_failureReported)
            Log::Error("Stored settings could not be saved to \"" + file.string() + "\": " + what +
                       " (later failures are not reported until a save succeeds)");
        _failureReported = true;
        return false;
    };

    std::error_code ec;
    if (!fs::is_directory(_dir, ec)) {
        fs::create_directories(_dir, ec);
        if (ec) return fail("cannot create the directory: " + ec.message());
        if (_dir.has_parent_path()) FsyncDirectory(_dir.parent_path(), error);  // the new directory's entry
    }

    const std::string text = Serialize(_entries);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot create \"" + temp.string() + "\": " + Errno(errno));
    if (!WriteAll(fd, text)) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot write \"" + temp.string() + "\": " + Errno(e));
    }
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("cannot sync \"" + temp.string() + "\": " + Errno(e));
    }
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return fail("cannot close \"" + temp.string() + "\": " + Errno(e));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return fail("cannot replace the file: " + Errno(e));
    }
    if (!FsyncDirectory(_dir, error)) return fail(error);
    _dirty = false;
    _failureReported = false;
    return true;
}

// ---- the static facade -----------------------------------------------------------------------

namespace {
std::unique_ptr<SettingsStore>& Global() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}
}  // namespace

SettingsStore& StoredSettings::Store() {
    auto& s = Global();
    if (!s) s = std::make_unique<SettingsStore>();
    if (!s->IsOpen()) s->Open(DefaultDirectory());
    return *s;
}

bool StoredSettings::Open(const fs::path& dir) {
    auto& s = Global();
    if (!s) s = std::make_unique<SettingsStore>();
    return s->Open(dir);
}

fs::path StoredSettings::DefaultDirectory() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "brightkeep";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir;
    }
    if (home && *home) return fs::path(home) / ".local" / "share" / "brightkeep";
    return fs::path("brightkeep-data");
}

fs::path StoredSettings::Directory() { return Store().directory(); }
fs::path StoredSettings::FilePath() { return Store().filePath(); }
int32_t StoredSettings::GetInt(std::string_view key, int32_t defaultValue) { return Store().GetInt(key, defaultValue); }
void StoredSettings::SetInt(std::string_view key, int32_t value) { Store().SetInt(key, value); }
bool StoredSettings::HasKey(std::string_view key) { return Store().HasKey(key); }
void StoredSettings::DeleteKey(std::string_view key) { Store().DeleteKey(key); }
void StoredSettings::DeleteAll() { Store().DeleteAll(); }
bool StoredSettings::Flush() { return Store().Flush(); }
std::vector<std::string> StoredSettings::Keys() { return Store().Keys(); }

std::vector<std::pair<std::string, int32_t>> StoredSettings::AllEntries() {
    const auto& e = Store().entries();
    return {e.begin(), e.end()};
}

void StoredSettings::Close() { Global().reset(); }

}  // namespace Engine
