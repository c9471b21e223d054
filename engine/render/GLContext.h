// An SDL window with an OpenGL context current on this thread.
//
// Asks for OpenGL 3.3 core first and falls back to GLES 3.0, which is all
// the renderer needs. With SDL_VIDEODRIVER=offscreen the "window" is an EGL
// surface that is never shown: screenshots and render tests work on a
// machine without a display. SDL's video subsystem is started here and
// stays up for the process.
#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace Engine {

enum class GLApi { Auto, Desktop, Gles };  // Auto: desktop 3.3 core, else GLES 3.0

struct GLContextOptions {
    int width = 720;  // window size in screen coordinates (portrait by default)
    int height = 1280;
    std::string title = "Brightkeep";
    bool visible = true;  // false: hidden (offscreen rendering)
    bool resizable = true;
    bool highDpi = true;  // drawable in device pixels on high-density screens
    bool vsync = true;    // swap in step with the display where it can
    int msaaSamples = 0;  // 0 = no multisampling; falls back to 0 if refused
    GLApi api = GLApi::Auto;
};

class GLContext {
public:
    // nullptr with `error` set when no window or context could be made.
    static std::unique_ptr<GLContext> Create(const GLContextOptions& options, std::string& error);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    [[nodiscard]] SDL_Window* window() const noexcept { return _window; }
    // Size of the drawable in pixels (larger than the window on high-DPI screens).
    void DrawableSize(int& width, int& height) const;
    void SwapBuffers();
    [[nodiscard]] bool vsyncOn() const noexcept { return _vsync; }
    [[nodiscard]] bool isGles() const noexcept { return _gles; }
    // The SDL video driver in use ("x11", "wayland", "offscreen"…).
    [[nodiscard]] const std::string& videoDriver() const noexcept { return _driver; }

private:
    GLContext() = default;
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _vsync = false;
    bool _gles = false;
    std::string _driver;
};

}  // namespace Engine
