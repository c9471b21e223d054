// The renderer: turns a gathered RenderFrame into pixels.
//
// Two implementations. GLRenderer draws with OpenGL 3.3 core (or GLES 3.0)
// into the current context: a window, or an offscreen EGL surface for
// screenshots on a machine without a display. NullRenderer draws nothing and
// asks for no frame to be gathered, so headless runs pay nothing for drawing.
// The RenderSystem (RenderSystem.h) owns the renderer and calls it in the
// Render step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace Engine {

class Renderer {
public:
    virtual ~Renderer() = default;
    [[nodiscard]] virtual const char* Name() const = 0;
    // False when frames need not be gathered (nothing is drawn).
    [[nodiscard]] virtual bool WantsFrames() const { return true; }
    // True when Draw can show far units as impostor pictures (RenderFrame::impostors).
    [[nodiscard]] virtual bool DrawsImpostors() const { return false; }
    virtual void Draw(const RenderFrame& frame) = 0;
    // Start-up work left for after the first frame (a renderer made to show
    // its first frame at once): whether some is left, one piece of it (the
    // render system does one after each drawn frame), and all that is left.
    [[nodiscard]] virtual bool StartingUp() const { return false; }
    virtual void ContinueStartUp() {}
    virtual void FinishStartUp() {}
    // The last frame drawn, RGBA8, top row first; false with `error` set.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) = 0;
    // Writes the last frame drawn as a PNG file; false with `error` set.
    bool Screenshot(const std::string& path, std::string& error);

    [[nodiscard]] const FrameStats& stats() const noexcept { return _stats; }

protected:
    FrameStats _stats;
};

class NullRenderer final : public Renderer {
public:
    [[nodiscard]] const char* Name() const override { return "null"; }
    [[nodiscard]] bool WantsFrames() const override { return false; }
    void Draw(const RenderFrame&) override { _stats = {}; }
    bool ReadPixels(std::vector<uint8_t>&, int&, int&, std::string& error) override {
        error = "nothing is drawn without a window (headless run); no screenshot to take";
        return false;
    }
};

// Writes RGBA8 pixels (top row first) to a PNG file; false with `error` set.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error);

}  // namespace Engine
