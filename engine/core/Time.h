// The clock: game time (scaled), unscaled time, frame time, target frame rate.
//
// One clock in every mode: a frame of the simulation advances `fixedStep`
// seconds, headless, in tests and in a window alike (the window's main loop
// steps as many frames as the wall clock asks for, engine/platform/MainLoop.h),
// so a seed and the same inputs play the same game everywhere. A frame of
// another length can still be stepped on purpose (World::Step(dt)); it is
// clamped to `maximumDeltaTime`.
#pragma once

#include <cstdint>

namespace Engine {

class Time {
public:
    // Game seconds since start; advances by frameDelta each frame.
    [[nodiscard]] static double time() noexcept { return s_time; }
    // Seconds since start, unaffected by timeScale.
    [[nodiscard]] static double unscaledTime() noexcept { return s_unscaledTime; }
    // Game seconds of the current frame (unscaled delta × timeScale).
    [[nodiscard]] static float frameDelta() noexcept { return s_frameDelta; }
    [[nodiscard]] static float unscaledFrameDelta() noexcept { return s_unscaledFrameDelta; }
    // Frames begun since start; the first frame is 1.
    [[nodiscard]] static int64_t frameCount() noexcept { return s_frameCount; }

    // Multiplier of game time, >= 0 (0 pauses game time; unscaled time runs on).
    static float timeScale;
    // Frames per second the window draws at most; <= 0 means as fast as vsync allows.
    static int targetFrameRate;
    // Longest game delta one frame may take, seconds (guards against long stalls).
    static float maximumDeltaTime;

    // Seconds per simulation frame, > 0; default 1/60.
    static float fixedStep;

    // Freezes: the game clock stands still (timeScale 0) while any holder
    // holds a freeze, each holder a bit of the caller's choosing, so holders
    // that start and end in any order never undo one another. When the last
    // freeze is thawed, timeScale goes back to what it was when the first
    // was taken. A scene that replaces all others thaws every freeze and
    // starts at timeScale 1 (World::LoadSceneNow), as does Reset.
    static void Freeze(uint32_t holder) noexcept;
    static void Thaw(uint32_t holder) noexcept;
    static void ThawAll() noexcept;
    [[nodiscard]] static bool IsFrozenBy(uint32_t holder) noexcept { return (s_freezes & holder) != 0; }
    [[nodiscard]] static bool IsFrozen() noexcept { return s_freezes != 0; }

    // Starts a new frame with the given unscaled delta (the world calls this).
    static void BeginFrame(float unscaledDelta) noexcept;
    // Back to zero: a new world, a new run.
    static void Reset() noexcept;

private:
    static double s_time;
    static double s_unscaledTime;
    static float s_frameDelta;
    static float s_unscaledFrameDelta;
    static int64_t s_frameCount;
    static uint32_t s_freezes;           // holders' bits
    static float s_scaleBeforeFreezes;  // timeScale when the first freeze was taken
};

}  // namespace Engine
