#include "engine/platform/MainLoop.h"

#include <SDL2/SDL.h>

#include <chrono>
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

}  // namespace

LoopResult RunMainLoop(World& world, Window& window, const LoopOptions& options) {
    LoopResult result;
    Time::mode = ClockMode::RealTime;
    auto& rs = world.GetSystem<RenderSystem>();
    if (!rs.renderer()) {
        if (auto r = window.TakeRenderer()) rs.SetRenderer(std::move(r));
    }
    if (options.performanceMonitor) PerformanceMonitor::Show(world);

    const auto start = Clock::now();
    auto last = start;
    double simTotal = 0, renderTotal = 0, drawCalls = 0;
    bool screenshotDue = !options.screenshotFile.empty();
    while (true) {
        const auto frameStart = Clock::now();
        if (!PumpEvents(window, world.GetSystem<InputSystem>())) {
            result.closedByUser = true;
            break;
        }
        const float dt = static_cast<float>(Seconds(frameStart - last));
        last = frameStart;
        const auto stepStart = Clock::now();
        world.Step(result.frames == 0 ? 0.0f : dt);
        const double stepMs = Seconds(Clock::now() - stepStart) * 1000.0;
        const double renderMs = rs.timings().gatherMs + rs.timings().drawMs;
        renderTotal += renderMs;
        simTotal += std::max(0.0, stepMs - renderMs);
        drawCalls += rs.stats().drawCalls;
        ++result.frames;

        if (screenshotDue && Time::time() + 1e-9 >= options.screenshotAt) {
            screenshotDue = false;
            std::string error;
            if (rs.Screenshot(options.screenshotFile, error)) {
                result.screenshotWritten = true;
                Log::Info("screenshot: " + options.screenshotFile + " at " + std::to_string(Time::time()) + " s");
            } else {
                result.error = error;
                Log::Error(error);
            }
            if (options.quitAfterScreenshot) break;
        }
        window.context().SwapBuffers();

        if (options.maxFrames >= 0 && result.frames >= options.maxFrames) break;
        if (options.maxGameSeconds >= 0 && Time::time() + 1e-9 >= options.maxGameSeconds) break;
        if (options.afterFrame && !options.afterFrame(world)) break;
        PaceFrame(frameStart);
    }
    result.wallSeconds = Seconds(Clock::now() - start);
    if (result.frames > 0) {
        const double n = static_cast<double>(result.frames);
        result.frameMs = result.wallSeconds * 1000.0 / n;
        result.simulationMs = simTotal / n;
        result.renderMs = renderTotal / n;
        result.drawCalls = drawCalls / n;
    }
    return result;
}

}  // namespace Engine
