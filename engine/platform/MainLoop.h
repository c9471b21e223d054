// The real-time main loop of a windowed run.
//
// The simulation runs on the fixed step here too (engine/core/Time.h): each
// drawn frame, the wall time since the previous one is added to what is owed
// to the simulation and the world steps as many whole `Time::fixedStep`
// frames as that pays for, drawing only the last of them. A frame shorter
// than a step draws the latest state again (World::Redraw) without stepping;
// a late frame catches up at most `maxStepsPerFrame` steps and lets the rest
// go, so a stall slows the game down rather than piling up work. Because the
// steps are the same as headless, a seed and the same inputs play the same
// game in the window as headless.
//
// Each drawn frame: SDL events go to the input system (mouse and touches) and
// the window (resize, close); the owed steps run (a due screenshot is written
// after the step that reaches its time); the frame is shown. Frames are paced
// by vsync and, when `Time::targetFrameRate` is above 0, by sleeping to that
// rate. Closing the window ends the loop cleanly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

class World;
class Window;

struct LoopOptions {
    int64_t maxFrames = -1;      // stop after this many simulation frames; < 0 = no limit
    double maxGameSeconds = -1;  // stop once game time reaches this; < 0 = no limit
    std::string screenshotFile;  // "" = none
    double screenshotAt = 0;     // game seconds; the first frame at or after it is written
    bool quitAfterScreenshot = false;
    // The seconds --at is read on (empty: game time). A run whose game stands
    // frozen for long (a lesson waiting for its tap) gives a clock that goes on.
    std::function<double()> screenshotClock;
    // While this holds the screenshot waits, however late (empty: never).
    std::function<bool()> holdScreenshot;
    bool performanceMonitor = false;  // the on-screen frame time and rate
    // Shows the world as it stands before the first step (World::Redraw), so
    // the window has its first frame (a loading screen) at once.
    bool showBeforeFirstStep = false;
    int maxStepsPerFrame = 4;         // simulation frames one drawn frame may catch up, >= 1
    // > 0: each drawn frame steps as many frames as fit in this many wall
    // milliseconds, whatever the clock owes (the browser's autoplay, which
    // has no headless mode, runs as fast as it can this way); 0 = off.
    double fastForwardMs = 0;
    // Wall seconds since the previous drawn frame began, asked once a frame
    // from the second on.
    // Empty: the steady clock, paced to Time::targetFrameRate. Tests give
    // made-up frame times here and nothing is paced.
    std::function<double()> frameSeconds;
    // Called after every simulation frame with its wall time in milliseconds,
    // drawing left out; return false to stop.
    std::function<bool(World&, double stepMs)> afterStep;
};

struct LoopResult {
    std::chrono::steady_clock::time_point firstShown{};  // when the first frame was shown
    int64_t frames = 0;       // simulation frames stepped
    int64_t drawnFrames = 0;  // frames shown
    double wallSeconds = 0;
    bool closedByUser = false;  // the window was closed
    bool screenshotWritten = false;
    std::string error;  // a screenshot that could not be written, etc.
    // Per drawn frame means, milliseconds.
    double frameMs = 0;       // the whole frame, wall clock
    double simulationMs = 0;  // the world's steps without gathering and drawing
    double renderMs = 0;      // gathering and drawing
    double drawCalls = 0;
};

// Runs until a limit is reached, the window closes or afterStep says stop.
// Installs the window's renderer in the world's RenderSystem when it has none.
LoopResult RunMainLoop(World& world, Window& window, const LoopOptions& options);

// The same loop one drawn frame at a time, for a host that owns the loop and
// calls Frame from its own frame callback (the browser's): it steps what the
// time since the previous call owes and draws, with no pacing of its own.
// RunMainLoop is this, paced.
class MainLoop {
public:
    MainLoop(World& world, Window& window, const LoopOptions& options);
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    // One drawn frame; false (and nothing done) once the loop has ended.
    bool Frame();
    // The figures so far; the loop has ended.
    LoopResult Finish();

private:
    struct State;
    std::unique_ptr<State> _s;
};

}  // namespace Engine
