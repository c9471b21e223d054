// The JSON summary the player writes at exit (--report).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Player {

// Per-frame update times, in milliseconds, for mean/p99/max.
class FrameTimes {
public:
    void Add(double ms) { _samples.push_back(ms); }
    [[nodiscard]] nlohmann::json Summary() const;
    [[nodiscard]] size_t Count() const noexcept { return _samples.size(); }

private:
    std::vector<double> _samples;
};

struct RunFacts {
    int64_t frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::vector<std::string> scenes;
    const FrameTimes* frameTimes = nullptr;
    int errorsLogged = 0;
};

// The whole report: run facts, the game's counters and the stored settings.
[[nodiscard]] nlohmann::json BuildReport(const RunFacts& facts);
// Writes to `file` ("-" = stdout); false with a message on stderr when it cannot.
bool WriteReport(const nlohmann::json& report, const std::string& file);

}  // namespace Player
