// The game's window: an SDL window with an OpenGL context and the renderer.
//
// Portrait 720×1280 by default, resizable, high-DPI aware: the Screen
// (engine/core/Screen.h) always holds the drawable's size in pixels, which
// is what the camera, the UI and the pointer use. With
// SDL_VIDEODRIVER=offscreen the window is an offscreen EGL surface, so
// screenshots work on a machine without a display.
//
// Without a display (and without the offscreen driver asked for) SDL would
// quietly fall back to an invisible surface; DisplayAvailable catches that
// so the player can say so and point to --headless instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/GLContext.h"

namespace Engine {

class GLRenderer;

// Multisampling smooths edges; a software rasteriser pays dearly for it
// (+13 ms a frame at 720 x 1280 on 15 threads, +180 ms on 2).
enum class Multisampling : int32_t {
    Auto = 0,  // on, except on a software rasteriser
    Off = 1,
    On = 2,
};

struct WindowOptions {
    int width = 720;  // screen coordinates, the size asked for
    int height = 1280;
    // A visible window that would not fit the display's usable area (the
    // screen less task bars and docks, less the window's own frame) opens
    // shrunk to fit, keeping its shape. Offscreen surfaces keep the size asked for.
    bool fitToDisplay = true;
    std::string title = "Brightkeep";
    bool vsync = true;
    Multisampling multisampling = Multisampling::Auto;  // never on offscreen surfaces
    int msaaSamples = 4;                                // samples a pixel when on
    // The renderer does only what a first frame of plain UI needs before it
    // opens, and the rest (meshes, the impostor atlas) a piece after each
    // frame: the window shows its loading screen at once.
    bool firstFrameAtOnce = false;
};

// The largest size of `width` × `height`'s shape that fits `maxWidth` ×
// `maxHeight` (never larger than asked for, never below 1 pixel a side).
struct WindowSize {
    int width = 0, height = 0;
};
[[nodiscard]] WindowSize FitInside(int width, int height, int maxWidth, int maxHeight) noexcept;

class Window {
public:
    // Whether a multisampled context stays so once the rasteriser is known.
    [[nodiscard]] static bool KeepsMultisampling(Multisampling setting, bool softwareRasteriser) noexcept {
        return setting == Multisampling::On || (setting == Multisampling::Auto && !softwareRasteriser);
    }
    // Whether a window can be shown; false with `why` saying what is missing.
    static bool DisplayAvailable(std::string& why);
    // Opens the window, its context and the renderer; nullptr with `error`
    // set. The window shows once all three are there, ready to draw.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
    ~Window();

    [[nodiscard]] GLContext& context() noexcept { return *_context; }
    // Takes the renderer (to hand to the world's RenderSystem); nullptr once taken.
    [[nodiscard]] std::unique_ptr<GLRenderer> TakeRenderer();
    // Brings the Screen's size up to date with the drawable (after a resize).
    void SyncScreen();
    [[nodiscard]] bool offscreen() const noexcept { return _offscreen; }
    [[nodiscard]] const std::string& rendererDescription() const noexcept { return _description; }
    [[nodiscard]] bool multisampled() const noexcept { return _multisampled; }

private:
    Window() = default;
    std::unique_ptr<GLContext> _context;
    std::unique_ptr<GLRenderer> _renderer;
    bool _offscreen = false;
    bool _multisampled = false;
    std::string _description;
};

}  // namespace Engine
