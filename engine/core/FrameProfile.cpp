/*
 * Elapsed wall time from scopes is merged by name into a fixed table inside the frame's record. A
 * scope picks its record when constructed and writes to it when destroyed, so that record must
 * outlive the scope. Without a record, both ends do nothing.
 */
#include "engine/core/FrameProfile.h"

#include <cstring>
#include <ctime>

#include "engine/core/World.h"

namespace Engine {

namespace {
constexpr const char* kOtherWork = "other work";
}  // namespace

void FrameProfile::Clear() noexcept {
    frame = -1;
    gameSeconds = 0;
    ms = 0;
    cpuMs = -1;
    stepMs.fill(0);
    // Old rows stay in `work`; the zero count hides them.
    workCount = 0;
}

void FrameProfile::AddWork(const char* name, double workMs) noexcept {
    if (!name) name = kOtherWork;
    for (int i = 0; i < workCount; ++i) {
        Work& w = work[static_cast<size_t>(i)];
        if (w.name == name || std::strcmp(w.name, name) == 0) {
            w.ms += workMs;
            ++w.count;
            return;
        }
    }
    // The last slot is kept for whatever does not fit.
    if (workCount >= kMostWork - 1 && std::strcmp(name, kOtherWork) != 0) {
        // Recurses once at most: with 15 rows filled, a 16th name lands in row 15 as the
        // catch-all, and later new names match that row.
        AddWork(kOtherWork, workMs);
        return;
    }
    work[static_cast<size_t>(workCount++)] = {name, workMs, 1};
}

double FrameProfile::ThreadCpuMs() noexcept {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
#else
    return -1;
#endif
}

FrameStep FrameProfile::SlowestStep() const noexcept {
    size_t slowest = 0;
    // Strict comparison, so a tie goes to the earlier step.
    for (size_t i = 1; i < stepMs.size(); ++i)
        if (stepMs[i] > stepMs[slowest]) slowest = i;
    return static_cast<FrameStep>(slowest);
}

WorkScope::WorkScope(const char* name) noexcept
    : _into(World::HasCurrent() ? World::Current().FrameBeingStepped() : nullptr), _name(name) {
    if (_into) _start = std::chrono::steady_clock::now();
}

WorkScope::~WorkScope() {
    // `_start` was never set in this case.
    if (!_into) return;
    _into->AddWork(_name, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _start).count());
}

}  // namespace Engine
