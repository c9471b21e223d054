// The JSON summary the player writes at exit (--report).
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/FrameProfile.h"

namespace Player {

// Per-frame update times, in milliseconds, for mean/p99/max, in the same few
// kilobytes however long the run: the mean and the maximum are exact, the
// 99th percentile is read from a histogram whose buckets are 1% wide (times
// from 1 µs to 100 s; shorter ones count in the first bucket, longer in the last).
//
// The slowest frame is kept whole: what each step and each named piece of
// work took in it (the world's last frame when Add saw the new maximum),
// the scene it played and the fighters on the field; Summary() gives it as
// "slowest" beside the figures.
class FrameTimes {
public:
    void Add(double ms) noexcept;
    [[nodiscard]] nlohmann::json Summary() const;
    [[nodiscard]] int64_t Count() const noexcept { return _count; }
    // What the slowest frame did; null before a frame of a world was added.
    [[nodiscard]] nlohmann::json Slowest() const;

    static constexpr double kLowestMs = 0.001;
    static constexpr double kBucketRatio = 1.01;
    static constexpr size_t kBuckets = 1852;  // kLowestMs × kBucketRatio^kBuckets > 100 s

private:
    std::array<int64_t, kBuckets> _buckets{};
    int64_t _count = 0;
    double _sum = 0;
    double _max = 0;
    // The slowest frame, as the world measured it.
    bool _haveSlowest = false;
    Engine::FrameProfile _slowest;
    std::array<char, 64> _slowestScene{};
    int64_t _slowestPlaceables = 0;
};

struct RunFacts {
    int64_t frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    std::vector<std::string> scenes;
    const FrameTimes* frameTimes = nullptr;
    int errorsLogged = 0;
    std::string contentRoot;  // where this run read its content from
    // A window's start-up, wall milliseconds (null when headless): how long
    // opening it took (openMs), from the run's start to the first frame shown
    // (firstFrameMs), from the window showing to it (firstFrameAfterOpenMs),
    // and from the run's start to the first frame of the scene played
    // (firstSceneFrameMs: the battle, past the boot scene).
    nlohmann::json window;
};

// The whole report: run facts, the game's counters and the stored settings.
[[nodiscard]] nlohmann::json BuildReport(const RunFacts& facts);
// Writes to `file` ("-" = stdout); false with a message on stderr when it cannot.
bool WriteReport(const nlohmann::json& report, const std::string& file);

}  // namespace Player
