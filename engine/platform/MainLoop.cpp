#include "engine/platform/MainLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/platform/ApplicationEvents.h"
#include "engine/platform/PerformanceMonitor.h"
#include "engine/platform/Window.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Feeds pending events; false once the window was asked to close.
bool PumpEvents(Window& window, InputSystem& input) {
    bool open = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:
                ApplicationEvents::SetPaused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                ApplicationEvents::SetPaused(false);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) ApplicationEvents::SetPaused(true);
                if (e.window.event == SDL_WINDOWEVENT_RESTORED) ApplicationEvents::SetPaused(false);
                // The screen size must be right before positions are converted.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                    window.SyncScreen();
                break;
            default:
                break;
        }
        input.HandleSdlEvent(e);
    }
    return open;
}


void PaceFrame(Clock::time_point frameStart) {
    if (Time::targetFrameRate <= 0) return;
    const auto target = frameStart + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(1.0 / Time::targetFrameRate));
    // Sleep most of the way, then yield: sleeps overshoot by a millisecond or so.
    while (true) {
        const auto now = Clock::now();
        if (now >= target) return;
        if (target - now > std::chrono::milliseconds(2))
            std::this_thread::sleep_for(target - now - std::chrono::milliseconds(1));
        else
            std::this_thread::yield();
    }
}

// What the loop owes the simulation, in wall seconds, and how much of it a
// drawn frame pays off in whole steps.
class StepDebt {
public:
    StepDebt(double step, int maxSteps) : _owed(step), _maxSteps(std::max(1, maxSteps)) {}  // the first frame steps at once

    // Adds a frame's wall time; returns the steps due now.
    int Add(double seconds, double step) {
        if (!(step > 0)) return 1;  // a broken step length still moves the game, one frame a frame
        _owed += std::max(0.0, seconds);
        // A hair of tolerance: 60 frames of 1/60 s must pay for 60 steps.
        int steps = static_cast<int>(std::floor((_owed + 1e-9) / step));
        if (steps > _maxSteps) {
            steps = _maxSteps;
            _owed = steps * step;  // too late to catch up: the rest is let go
        }
        _owed = std::max(0.0, _owed - steps * step);
        return steps;
    }

private:
    double _owed;
    int _maxSteps;
};

}  // namespace

// The loop's state between drawn frames.
struct MainLoop::State {
    State(World& w, Window& win, const LoopOptions& o)
        : world(w), window(win), options(o), rs(w.GetSystem<RenderSystem>()), debt(Time::fixedStep, o.maxStepsPerFrame) {}

    World& world;
    Window& window;
    LoopOptions options;
    RenderSystem& rs;
    LoopResult result;
    // The game may show its own monitor later (from its content): looked for now and then, not every frame.
    Ref<PerformanceMonitor> monitorRef;
    Clock::time_point start, last;
    double simTotal = 0, renderTotal = 0, drawCalls = 0;
    bool screenshotDue = false;
    StepDebt debt;
    bool stop = false;
    bool ended = false;
    bool shownBeforeFirstStep = false;
    int64_t loopFrames = 0;  // frames that stepped (or owed nothing): the first has no previous one

    static constexpr int64_t kMonitorLookupFrames = 30;

    // Writes the due screenshot once the game time reaches it; `drawn` says the state on screen is the latest.
    void TakeScreenshotIfDue(bool drawn) {
        if (!screenshotDue) return;
        const double now = options.screenshotClock ? options.screenshotClock() : Time::time();
        if (now + 1e-9 < options.screenshotAt) return;
        if (options.holdScreenshot && options.holdScreenshot()) return;
        screenshotDue = false;
        if (!drawn) world.Redraw();
        std::string error;
        if (rs.Screenshot(options.screenshotFile, error)) {
            result.screenshotWritten = true;
            Log::Info("screenshot: " + options.screenshotFile + " at " + std::to_string(Time::time()) + " s");
        } else {
            result.error = error;
            Log::Error(error);
        }
        if (options.quitAfterScreenshot) stop = true;
    }
    bool LimitReached() const {
        return (options.maxFrames >= 0 && result.frames >= options.maxFrames) ||
               (options.maxGameSeconds >= 0 && Time::time() + 1e-9 >= options.maxGameSeconds);
    }
};

MainLoop::MainLoop(World& world, Window& window, const LoopOptions& options)
    : _s(std::make_unique<State>(world, window, options)) {
    State& s = *_s;
    if (!s.rs.renderer()) {
        if (auto r = window.TakeRenderer()) s.rs.SetRenderer(std::move(r));
    }
    s.monitorRef = Ref<PerformanceMonitor>(options.performanceMonitor ? PerformanceMonitor::Show(world) : nullptr);
    s.start = s.last = Clock::now();
    s.screenshotDue = !options.screenshotFile.empty();
}

MainLoop::~MainLoop() = default;

bool MainLoop::Frame() {
    State& s = *_s;
    if (s.ended) return false;
    if (s.stop || s.LimitReached()) {
        s.ended = true;
        return false;
    }
    const LoopOptions& options = s.options;
    World& world = s.world;
    LoopResult& result = s.result;
    if (options.showBeforeFirstStep && !s.shownBeforeFirstStep) {
        // The world as it stands (the loading screen), before anything steps.
        s.shownBeforeFirstStep = true;
        world.Redraw();
        s.window.context().SwapBuffers();
        result.firstShown = Clock::now();
        ++result.drawnFrames;
        return true;
    }
    const auto frameStart = Clock::now();
    if (!PumpEvents(s.window, world.GetSystem<InputSystem>())) {
        result.closedByUser = true;
        s.ended = true;
        return false;
    }
    // The first frame has no previous one: it steps once, at once.
    double frameSeconds = 0;
    if (s.loopFrames++ > 0)
        frameSeconds = options.frameSeconds ? options.frameSeconds() : Seconds(frameStart - s.last);
    s.last = frameStart;
    const bool fastForward = options.fastForwardMs > 0;
    const int steps = fastForward ? std::numeric_limits<int>::max() : s.debt.Add(frameSeconds, Time::fixedStep);

    const auto drawStart = Clock::now();
    double renderMs = 0;
    for (int i = 0; i < steps && !s.stop; ++i) {
        const bool draw =
            i + 1 == steps || (fastForward && Seconds(Clock::now() - drawStart) * 1000.0 >= options.fastForwardMs);
        const auto stepStart = Clock::now();
        world.Step(-1.0f, draw);
        double stepMs = Seconds(Clock::now() - stepStart) * 1000.0;
        if (draw) {
            renderMs = s.rs.timings().gatherMs + s.rs.timings().drawMs;
            stepMs = std::max(0.0, stepMs - renderMs);
        }
        ++result.frames;
        s.TakeScreenshotIfDue(draw);
        if (s.LimitReached() || (options.afterStep && !options.afterStep(world, stepMs))) s.stop = true;
        if (draw) break;
    }
    if (steps == 0) {
        world.Redraw();
        renderMs = s.rs.timings().gatherMs + s.rs.timings().drawMs;
    }
    const double framePartMs = Seconds(Clock::now() - drawStart) * 1000.0;
    s.renderTotal += renderMs;
    s.simTotal += std::max(0.0, framePartMs - renderMs);
    s.drawCalls += s.rs.stats().drawCalls;
    s.window.context().SwapBuffers();
    if (result.firstShown == Clock::time_point{}) result.firstShown = Clock::now();
    ++result.drawnFrames;
    if (!s.monitorRef && result.drawnFrames % State::kMonitorLookupFrames == 1)
        s.monitorRef = world.FindFirst<PerformanceMonitor>();
    if (PerformanceMonitor* m = s.monitorRef.Get()) m->CountDrawnFrame(Seconds(Clock::now() - frameStart));
    return true;
}

LoopResult MainLoop::Finish() {
    State& s = *_s;
    s.ended = true;
    LoopResult result = s.result;
    result.wallSeconds = Seconds(Clock::now() - s.start);
    if (result.drawnFrames > 0) {
        const double n = static_cast<double>(result.drawnFrames);
        result.frameMs = result.wallSeconds * 1000.0 / n;
        result.simulationMs = s.simTotal / n;
        result.renderMs = s.renderTotal / n;
        result.drawCalls = s.drawCalls / n;
    }
    return result;
}

LoopResult RunMainLoop(World& world, Window& window, const LoopOptions& options) {
    MainLoop loop(world, window, options);
    for (auto frameStart = Clock::now(); loop.Frame(); frameStart = Clock::now())
        if (!options.frameSeconds) PaceFrame(frameStart);
    return loop.Finish();
}

}  // namespace Engine
