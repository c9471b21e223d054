// The OpenGL renderer: instanced low-poly meshes, outlines, soft shadows,
// particles and the UI, in that order, into the current GL context.
//
// Works on an OpenGL 3.3 core context and on GLES 3.0 (the shaders are
// written for both; only the version line differs). Meshes are uploaded from
// the model library the first time they are drawn; per-frame data goes
// through one streamed instance buffer. The context must stay current on
// this thread for the renderer's life.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/Renderer.h"

namespace Engine {

class GLRenderer final : public Renderer {
public:
    // How much a renderer does before it draws its first frame.
    enum class StartUp {
        Whole,     // everything: meshes, the sprite and impostor atlases
        Deferred,  // only what a first frame of plain UI needs; the rest a piece a frame after it
    };
    // Needs a current context; nullptr with `error` set when the context
    // lacks what we need (functions, shader compile).
    static std::unique_ptr<GLRenderer> Create(std::string& error, StartUp startUp = StartUp::Whole);
    // Whether the GL_RENDERER string names a rasteriser that draws on the CPU.
    [[nodiscard]] static bool IsSoftwareDevice(const std::string& device);
    ~GLRenderer() override;

    [[nodiscard]] const char* Name() const override { return "opengl"; }
    [[nodiscard]] bool DrawsImpostors() const override;
    void Draw(const RenderFrame& frame) override;
    [[nodiscard]] bool StartingUp() const override;
    void ContinueStartUp() override;
    void FinishStartUp() override;
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) override;

    // "OpenGL 4.5 (Core Profile) Mesa … / llvmpipe"
    [[nodiscard]] const std::string& description() const noexcept { return _description; }
    [[nodiscard]] bool isGles() const noexcept { return _gles; }
    // Drawn by the CPU (Mesa's llvmpipe, softpipe or swrast and the like).
    [[nodiscard]] bool isSoftware() const noexcept { return _software; }
    // Memory of the impostor atlas texture; 0 when there is none.
    [[nodiscard]] size_t ImpostorAtlasBytes() const noexcept;
    // The target has more than one sample a pixel.
    [[nodiscard]] bool multisampled() const noexcept { return _multisampled; }

private:
    GLRenderer() = default;
    // Whether the frame holds anything but UI.
    [[nodiscard]] static bool HasScene(const RenderFrame& frame);
    struct Impl;
    std::unique_ptr<Impl> _impl;
    std::string _description;
    bool _gles = false;
    bool _software = false;
    bool _multisampled = false;
    int _lastWidth = 0, _lastHeight = 0;
};

}  // namespace Engine
