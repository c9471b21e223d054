// The real-time main loop of a windowed run.
//
// Each frame: SDL events go to the input system (mouse and touches) and the
// window (resize, close); the world steps with the wall-clock time since the
// last frame (Time's real-time mode clamps long stalls); the renderer drew
// during the step; a due screenshot is written; the frame is shown. Frames
// are paced by vsync and, when `Time::targetFrameRate` is above 0, by
// sleeping to that rate. Closing the window ends the loop cleanly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Engine {

class World;
class Window;

struct LoopOptions {
    int64_t maxFrames = -1;      // stop after this many frames; < 0 = no limit
    double maxGameSeconds = -1;  // stop once game time reaches this; < 0 = no limit
    std::string screenshotFile;  // "" = none
    double screenshotAt = 0;     // game seconds; the first frame at or after it is written
    bool quitAfterScreenshot = false;
    bool performanceMonitor = false;  // the on-screen frame time and rate
    // Called after every frame; return false to stop.
    std::function<bool(World&)> afterFrame;
};

struct LoopResult {
    int64_t frames = 0;
    double wallSeconds = 0;
    bool closedByUser = false;  // the window was closed
    bool screenshotWritten = false;
    std::string error;  // a screenshot that could not be written, etc.
    // Per-frame means, milliseconds.
    double frameMs = 0;       // the whole frame, wall clock
    double simulationMs = 0;  // the world's step without gathering and drawing
    double renderMs = 0;      // gathering and drawing
    double drawCalls = 0;
};

// Runs until a limit is reached, the window closes or afterFrame says stop.
// Installs the window's renderer in the world's RenderSystem when it has none.
LoopResult RunMainLoop(World& world, Window& window, const LoopOptions& options);

}  // namespace Engine
