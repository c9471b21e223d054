// AnalyticsService: our game analytics layer — where progression events go.
//
// Each event is kept in memory (Events(), for tests and tools) and appended
// as one JSON line to `analytics.jsonl` in the data directory (the stored
// settings' directory), for an uploader to pick up:
//
//   {"seq":3,"status":"complete","progression01":"Wave2"}
//   {"seq":4,"status":"start","progression01":"UpgradeIdleCard","progression02":"CurrentIdleCardLevel5"}
//
// Events sent before Initialize are queued and written when it runs. A file
// grown past 4 MiB is renamed to `analytics.jsonl.old` before the next line;
// when that cannot be done it is reported and nothing more is appended, so
// the log stays bounded. Only a regular file is written (a FIFO or a device
// in its place is refused by type). A line is appended whole or not at all
// (a short write on a full disk is cut back off); a failure is reported once
// and the events wait in memory, written in order with the next event once
// writing works again. Nothing else (no device data, no keys) is written.
// Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Delegate.h"

namespace Corvalis::Scripts::Analytics {

enum class ProgressionStatus { Start, Complete, Fail };

struct ProgressionEvent {
    ProgressionStatus status = ProgressionStatus::Start;
    std::string progression01;
    std::string progression02;  // "" when the event has one identifier
    friend bool operator==(const ProgressionEvent&, const ProgressionEvent&) = default;
};

// The answer to a tracking-authorization request (phones that ask for one).
enum class TrackingConsent { NotDetermined, Restricted, Denied, Authorized };

class AnalyticsService {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    // Starts the layer: opens the log in the data directory, writes what was queued.
    static void Initialize();
    [[nodiscard]] static bool IsInitialized() noexcept;
    // Asks the player whether the game may track; `listener` hears the answer
    // (at once where the platform asks no such question: NotDetermined).
    static void AskTrackingConsent(const Engine::Delegate<void(TrackingConsent)>& listener);

    static void SendProgressionEvent(ProgressionStatus status, std::string_view progression01,
                                    std::string_view progression02 = {});

    // Every event sent this run, in order.
    [[nodiscard]] static const std::vector<ProgressionEvent>& Events() noexcept;
    [[nodiscard]] static std::filesystem::path FilePath();
    // Closes the log and forgets every event and the initialization (tests, exit).
    static void Shutdown();

    // The JSON line of an event (without the newline).
    [[nodiscard]] static std::string JsonLine(uint64_t seq, const ProgressionEvent& event);
};

[[nodiscard]] const char* ToString(ProgressionStatus status) noexcept;

}  // namespace Corvalis::Scripts::Analytics
