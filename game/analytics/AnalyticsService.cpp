#include "game/analytics/AnalyticsService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/FrameProfile.h"
#include "engine/core/Log.h"
#include "engine/settings/StoredSettings.h"

namespace Corvalis::Scripts::Analytics {

namespace fs = std::filesystem;

namespace {

// The size is compared only in Initialize: a file of exactly 4194304 bytes is still appended to,
// one byte more moves it aside.
constexpr off_t kRotateAtBytes = 4 * 1024 * 1024;

struct AnalyticsState {
    bool initialized = false;
    int fd = -1;
    fs::path file;
    std::vector<ProgressionEvent> events;
    size_t written = 0;  // events[0, written) are in the file
    bool failing = false;          // the last write failed and was reported; quiet until one succeeds
    bool rotationBlocked = false;  // the log is full and cannot be rotated: nothing more is appended
};

// Built at first use, so an event sent during another file's static initialization still finds it
// ready.
AnalyticsState& State() {
    static AnalyticsState state;
    return state;
}

void ReportFailure(const std::string& what, int error) {
    AnalyticsState& s = State();
    if (s.failing) return;
    s.failing = true;
    Engine::Log::Error("Analytics: " + what + " (" + std::strerror(error) +
                       "); the events are kept in memory and written once it works again");
}

// Opens the log for appending, refusing anything but a regular file (a FIFO
// would block the start for good, a device would swallow the events).
int OpenLog(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        const int e = errno;
        ReportFailure("cannot open \"" + file.string() + "\"", e);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Engine::Log::Error("Analytics: \"" + file.string() +
                           "\" is not a regular file; no events are written there this run");
        State().failing = true;
        return -1;
    }
    return fd;
}

// A log past its size goes to `analytics.jsonl.old`, so the two stay bounded.
// False when that cannot be done: the log is then left as it is and no more
// is appended.
bool RotateIfFull() {
    AnalyticsState& s = State();
    struct stat st {};
    if (s.fd < 0 || ::fstat(s.fd, &st) != 0 || st.st_size < kRotateAtBytes) return true;
    const fs::path old = s.file.string() + ".old";
    if (::rename(s.file.c_str(), old.c_str()) != 0) {
        const int e = errno;
        if (!s.rotationBlocked)
            Engine::Log::Error("Analytics: \"" + s.file.string() + "\" is full and cannot be moved to \"" +
                               old.string() + "\" (" + std::strerror(e) +
                               "); no more events are written there this run, so it stays bounded");
        s.rotationBlocked = true;
        return false;
    }
    ::close(s.fd);
    s.fd = OpenLog(s.file);
    return s.fd >= 0;
}

// Appends one whole line, or nothing: a short write (a full disk) is cut back
// off, so the file never holds a torn line.
bool AppendLine(int fd, const std::string& line, const fs::path& file) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : ENOSPC;
            if (rest.size() != line.size() && ::ftruncate(fd, st.st_size) != 0)
                Engine::Log::Error("Analytics: a torn line could not be cut off \"" + file.string() + "\" (" +
                                   std::strerror(errno) + ")");
            ReportFailure("cannot append to \"" + file.string() + "\"", e);
            return false;
        }
        rest.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

void WritePending() {
    const Engine::WorkScope work("analytics write");
    AnalyticsState& s = State();
    while (s.written < s.events.size() && s.fd >= 0 && !s.rotationBlocked) {
        if (!RotateIfFull()) return;
        if (s.fd < 0) return;
        const uint64_t seq = s.written + 1;
        const std::string line = AnalyticsService::JsonLine(seq, s.events[s.written]) + "\n";
        if (!AppendLine(s.fd, line, s.file)) return;  // kept; tried again with the next event
        s.failing = false;
        ++s.written;
    }
}

}  // namespace

const char* ToString(ProgressionStatus status) noexcept {
    switch (status) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    return "?";
}

std::string AnalyticsService::JsonLine(uint64_t seq, const ProgressionEvent& event) {
    // The ordered variant keeps insertion order, so seq comes first. dump() escapes line breaks
    // inside strings, which keeps an event on one line.
    nlohmann::ordered_json j;
    j["seq"] = seq;
    j["status"] = ToString(event.status);
    j["progression01"] = event.progression01;
    if (!event.progression02.empty()) j["progression02"] = event.progression02;
    return j.dump();
}

void AnalyticsService::Initialize() {
    AnalyticsState& s = State();
    if (s.initialized) return;
    s.initialized = true;
    const fs::path dir = Engine::StoredSettings::Directory();
    s.file = dir / kFileName;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // By type before opening: a FIFO (or a link to one) would block the open itself.
    const fs::file_type type = fs::status(s.file, ec).type();
    if (!ec && type != fs::file_type::regular) {
        Engine::Log::Error("Analytics: \"" + s.file.string() + "\" is not a regular file; no events are written there this run");
        s.failing = true;
        return;
    }
    s.fd = OpenLog(s.file);
    WritePending();
}

void AnalyticsService::AskTrackingConsent(const Engine::Delegate<void(TrackingConsent)>& listener) {
    listener(TrackingConsent::NotDetermined);
}

bool AnalyticsService::IsInitialized() noexcept { return State().initialized; }

void AnalyticsService::SendProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                        std::string_view progression02) {
    AnalyticsState& s = State();
    // Both views are copied into strings, so callers may pass temporaries.
    s.events.push_back({status, std::string(progression01), std::string(progression02)});
    if (s.initialized) WritePending();
}

const std::vector<ProgressionEvent>& AnalyticsService::Events() noexcept { return State().events; }

fs::path AnalyticsService::FilePath() { return Engine::StoredSettings::Directory() / kFileName; }

void AnalyticsService::Shutdown() {
    AnalyticsState& s = State();
    WritePending();  // a last try for events a full disk held back
    if (s.fd >= 0) ::close(s.fd);
    s = AnalyticsState{};
}

}  // namespace Corvalis::Scripts::Analytics
