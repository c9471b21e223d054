/*
 * Progression events go into one process-wide state: a vector of everything sent, a file
 * descriptor, and a count of the events already dealt with. Sending appends to the vector and,
 * once initialized, drains it to the file. Initialize rotates and opens the file, then drains what
 * was sent earlier through the same loop. The count only moves forward, so until Shutdown resets
 * it an event is offered to the file at most once.
 */
#include "game/analytics/AnalyticsService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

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
    size_t written = 0;  // events[0, written) are in the file (or were given up on)
    bool failureReported = false;
};

// Built at first use, so an event sent during another file's static initialization still finds it
// ready.
AnalyticsState& State() {
    static AnalyticsState state;
    return state;
}

void ReportFailure(const std::string& what) {
    AnalyticsState& s = State();
    if (s.failureReported) return;
    // Stays set until Shutdown, so a full disk gives one error and not one per event.
    s.failureReported = true;
    Engine::Log::Error("Analytics: " + what + " (" + std::strerror(errno) +
                       "); events are kept in memory, later failures are not reported");
}

void WritePending() {
    AnalyticsState& s = State();
    while (s.written < s.events.size()) {
        // Index plus one: the first event gets 1. Numbering restarts after Shutdown or in a new
        // run, while the file keeps its older lines.
        const uint64_t seq = s.written + 1;
        if (s.fd >= 0) {
            const std::string line = AnalyticsService::JsonLine(seq, s.events[s.written]) + "\n";
            if (::write(s.fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                ReportFailure("cannot append to \"" + s.file.string() + "\"");
        }
        // Advances even when the write failed or no file is open; otherwise the loop would never
        // end.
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
    struct stat st {};
    // Rotation must precede the open, since a descriptor opened first would follow the renamed
    // file. The rename replaces an earlier .old file.
    if (::stat(s.file.c_str(), &st) == 0 && st.st_size > kRotateAtBytes) {
        const fs::path old = s.file.string() + ".old";
        ::rename(s.file.c_str(), old.c_str());
    }
    s.fd = ::open(s.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (s.fd < 0) ReportFailure("cannot open \"" + s.file.string() + "\"");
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
    // Closed before the reset, which sets fd to -1 and would lose the descriptor.
    if (s.fd >= 0) ::close(s.fd);
    s = AnalyticsState{};
}

}  // namespace Corvalis::Scripts::Analytics
