/*
 * Advances one process-wide clock, held in static variables, by one frame per BeginFrame call.
 * Scaled and unscaled time are both summed from the same clamped delta, so a long stall moves
 * neither of them by more than maximumDeltaTime. Freeze holders are bits in one mask, so a holder
 * that freezes twice needs only one thaw.
 */
#include "engine/core/Time.h"

#include <algorithm>

namespace Engine {

float Time::timeScale = 1.0f;
int Time::targetFrameRate = -1;
float Time::maximumDeltaTime = 1.0f / 3.0f;
float Time::fixedStep = 1.0f / 60.0f;
double Time::s_time = 0;
double Time::s_unscaledTime = 0;
float Time::s_frameDelta = 0;
float Time::s_unscaledFrameDelta = 0;
int64_t Time::s_frameCount = 0;
uint32_t Time::s_freezes = 0;
float Time::s_scaleBeforeFreezes = 1.0f;

void Time::BeginFrame(float unscaledDelta) noexcept {
    unscaledDelta = std::clamp(unscaledDelta, 0.0f, maximumDeltaTime);
    s_unscaledFrameDelta = unscaledDelta;
    s_frameDelta = unscaledDelta * std::max(0.0f, timeScale);
    s_unscaledTime += unscaledDelta;
    s_time += s_frameDelta;
    ++s_frameCount;
}

void Time::Freeze(uint32_t holder) noexcept {
    if (holder == 0) return;
    // Only the first freeze saves the scale; a second one would save the 0 set by the first.
    if (s_freezes == 0) s_scaleBeforeFreezes = timeScale;
    s_freezes |= holder;
    timeScale = 0;
}

void Time::Thaw(uint32_t holder) noexcept {
    if ((s_freezes & holder) == 0) return;
    s_freezes &= ~holder;
    if (s_freezes == 0) timeScale = s_scaleBeforeFreezes;
}

void Time::ThawAll() noexcept {
    s_freezes = 0;
    s_scaleBeforeFreezes = 1.0f;
    timeScale = 1.0f;
}

void Time::Reset() noexcept {
    ThawAll();
    targetFrameRate = -1;
    s_time = s_unscaledTime = 0;
    s_frameDelta = s_unscaledFrameDelta = 0;
    s_frameCount = 0;
}

}  // namespace Engine
