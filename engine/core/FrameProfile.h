// What one frame spent its wall time on.
//
// The world times every step of Frame.h as it runs it and keeps the figures
// of the frame it stepped last (World::LastFrame()); whoever watches frame
// times (the player's report) copies the one it finds slowest. Inside the
// steps, code that can take long names its work with a WorkScope: a scene
// load, a navigation rebuild, a settings flush, a wave's clean-up. Pieces of
// work may nest (a rebuild during a scene load counts in both), so they need
// not add up to the frame; the steps do, less the clock reads between them.
//
// Cost: two clock reads per step and per scope, no allocation. Work names are
// string literals (kept by pointer, added up by text). Only the thread that
// steps the world records; a scope on another thread does nothing.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "engine/core/Frame.h"

namespace Engine {

struct FrameProfile {
    static constexpr int kMostWork = 16;  // distinct work names per frame; later ones add to "other work"

    struct Work {
        const char* name = nullptr;
        double ms = 0;   // wall milliseconds, all its scopes in the frame together
        int count = 0;   // how many scopes
    };

    int64_t frame = -1;     // Time::frameCount() of the frame
    double gameSeconds = 0; // game time at its start
    double ms = 0;          // the whole step, wall milliseconds
    double cpuMs = -1;      // processor time the stepping thread got meanwhile; < 0 where unknown.
                            // Far below `ms`: the thread waited (a busy machine), the game did not work.
    std::array<double, kFrameStepCount> stepMs{};  // by FrameStep
    std::array<Work, kMostWork> work{};
    int workCount = 0;

    void Clear() noexcept;
    // The stepping thread's processor time so far, milliseconds; < 0 where the platform cannot say.
    [[nodiscard]] static double ThreadCpuMs() noexcept;
    void AddWork(const char* name, double ms) noexcept;
    // The step that took longest (PollInput when nothing took any time).
    [[nodiscard]] FrameStep SlowestStep() const noexcept;
};

// Times its own lifetime as work `name` in the frame the world is stepping.
class WorkScope {
public:
    explicit WorkScope(const char* name) noexcept;
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;

private:
    FrameProfile* _into;
    const char* _name;
    std::chrono::steady_clock::time_point _start;
};

}  // namespace Engine
