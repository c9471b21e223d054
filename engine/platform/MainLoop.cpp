#include "engine/platform/MainLoop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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

#ifdef __EMSCRIPTEN__
// The page's loop is the browser's frame callback: the loop suspends here
// (the build unwinds and rewinds this call chain) and resumes in the next
// requestAnimationFrame, after the browser has shown the frame just drawn.
EM_ASYNC_JS(void, WaitForAnimationFrame, (), { await new Promise(resolve => requestAnimationFrame(resolve)); });
#endif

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

LoopResult RunMainLoop(World& world, Window& window, const LoopOptions& options) {
    LoopResult result;
    auto& rs = world.GetSystem<RenderSystem>();
    if (!rs.renderer()) {
        if (auto r = window.TakeRenderer()) rs.SetRenderer(std::move(r));
    }
    PerformanceMonitor* monitor = options.performanceMonitor ? PerformanceMonitor::Show(world) : nullptr;
    // The game may show its own monitor later (from its content): looked for now and then, not every frame.
    Ref<PerformanceMonitor> monitorRef(monitor);
    constexpr int64_t kMonitorLookupFrames = 30;

    const auto start = Clock::now();
    auto last = start;
    double simTotal = 0, renderTotal = 0, drawCalls = 0;
    bool screenshotDue = !options.screenshotFile.empty();
    StepDebt debt(Time::fixedStep, options.maxStepsPerFrame);
    bool stop = false;
    // Writes the due screenshot once the game time reaches it; `drawn` says the state on screen is the latest.
    auto takeScreenshotIfDue = [&](bool drawn) {
        if (!screenshotDue || Time::time() + 1e-9 < options.screenshotAt) return;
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
    };
    auto limitReached = [&] {
        return (options.maxFrames >= 0 && result.frames >= options.maxFrames) ||
               (options.maxGameSeconds >= 0 && Time::time() + 1e-9 >= options.maxGameSeconds);
    };
    while (!stop && !limitReached()) {
        const auto frameStart = Clock::now();
        if (!PumpEvents(window, world.GetSystem<InputSystem>())) {
            result.closedByUser = true;
            break;
        }
        // The first frame has no previous one: it steps once, at once.
        double frameSeconds = 0;
        if (result.drawnFrames > 0)
            frameSeconds = options.frameSeconds ? options.frameSeconds() : Seconds(frameStart - last);
        last = frameStart;
        const bool fastForward = options.fastForwardMs > 0;
        const int steps = fastForward ? std::numeric_limits<int>::max() : debt.Add(frameSeconds, Time::fixedStep);

        const auto drawStart = Clock::now();
        double renderMs = 0;
        for (int i = 0; i < steps && !stop; ++i) {
            const bool draw =
                i + 1 == steps || (fastForward && Seconds(Clock::now() - drawStart) * 1000.0 >= options.fastForwardMs);
            const auto stepStart = Clock::now();
            world.Step(-1.0f, draw);
            double stepMs = Seconds(Clock::now() - stepStart) * 1000.0;
            if (draw) {
                renderMs = rs.timings().gatherMs + rs.timings().drawMs;
                stepMs = std::max(0.0, stepMs - renderMs);
            }
            ++result.frames;
            takeScreenshotIfDue(draw);
            if (limitReached() || (options.afterStep && !options.afterStep(world, stepMs))) stop = true;
            if (draw) break;
        }
        if (steps == 0) {
            world.Redraw();
            renderMs = rs.timings().gatherMs + rs.timings().drawMs;
        }
        const double framePartMs = Seconds(Clock::now() - drawStart) * 1000.0;
        renderTotal += renderMs;
        simTotal += std::max(0.0, framePartMs - renderMs);
        drawCalls += rs.stats().drawCalls;
        window.context().SwapBuffers();
        ++result.drawnFrames;
        if (!monitorRef && result.drawnFrames % kMonitorLookupFrames == 1)
            monitorRef = world.FindFirst<PerformanceMonitor>();
        if (PerformanceMonitor* m = monitorRef.Get()) m->CountDrawnFrame(Seconds(Clock::now() - frameStart));
#ifdef __EMSCRIPTEN__
        WaitForAnimationFrame();
#else
        if (!options.frameSeconds) PaceFrame(frameStart);
#endif
    }
    result.wallSeconds = Seconds(Clock::now() - start);
    if (result.drawnFrames > 0) {
        const double n = static_cast<double>(result.drawnFrames);
        result.frameMs = result.wallSeconds * 1000.0 / n;
        result.simulationMs = simTotal / n;
        result.renderMs = renderTotal / n;
        result.drawCalls = drawCalls / n;
    }
    return result;
}

}  // namespace Engine
