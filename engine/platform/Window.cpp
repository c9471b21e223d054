#include "engine/platform/Window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <future>

#include "engine/core/Log.h"
#include "engine/core/Screen.h"
#include "engine/render/GL.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Models.h"
#include "engine/ui/Sprites.h"

namespace Engine {

namespace {

bool IsInvisibleDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// The current context's device ("llvmpipe (LLVM 15.0.6, 256 bits)"); "" with `error` set.
std::string DeviceOf(std::string& error) {
    if (!gl::Load(error)) return "";
    const char* device = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
    if (!device) error = "no OpenGL context is current";
    return device ? device : "";
}

}  // namespace

bool Window::DisplayAvailable(std::string& why) {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("no display to open a window on (") + SDL_GetError() + ")";
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // Asked for by name, an invisible driver is what the user wants (screenshots).
    if (IsInvisibleDriver(driver) && !(asked && *asked)) {
        why = "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
        return false;
    }
    return true;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
    std::string why;
    if (!DisplayAvailable(why)) {
        error = why;
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->_offscreen = IsInvisibleDriver(SDL_GetCurrentVideoDriver());
    GLContextOptions c;
    c.width = options.width;
    c.height = options.height;
    c.title = options.title;
    // Made hidden and shown once it can draw: the driver's start and a
    // second context (below) happen before anyone sees the window.
    c.visible = false;
    c.vsync = options.vsync;
    const bool wanted = !w->_offscreen && options.multisampling != Multisampling::Off && options.msaaSamples > 0;
    c.msaaSamples = wanted ? options.msaaSamples : 0;
    // What the renderer needs of the CPU (the models' meshes, the sprite
    // pictures) is made on another thread while the context is made; nothing
    // else touches either meanwhile, and the future waits however this ends.
    std::future<void> prepared = std::async(std::launch::async, [] {
        (void)ModelLibrary::MeshCount();
        Sprites::Paint();
    });
    w->_context = GLContext::Create(c, error);
    if (!w->_context) return nullptr;
    // Which rasteriser draws is only known once a context exists: asked of
    // the context before the renderer is built, so that it is built once.
    if (wanted) {
        const std::string device = DeviceOf(error);
        if (device.empty()) return nullptr;
        if (!KeepsMultisampling(options.multisampling, GLRenderer::IsSoftwareDevice(device))) {
            Log::Info("window: multisampling off on the software rasteriser \"" + device + "\"");
            c.msaaSamples = 0;
            w->_context.reset();
            w->_context = GLContext::Create(c, error);
            if (!w->_context) return nullptr;
        }
    }
    prepared.wait();
    w->_renderer = GLRenderer::Create(
        error, options.firstFrameAtOnce ? GLRenderer::StartUp::Deferred : GLRenderer::StartUp::Whole);
    if (!w->_renderer) {
        error = "the OpenGL context cannot draw the game: " + error;
        return nullptr;
    }
    if (!w->_offscreen) SDL_ShowWindow(w->_context->window());
    w->_multisampled = c.msaaSamples > 0 && w->_renderer->multisampled();
    w->_description = w->_renderer->description();
    w->SyncScreen();
    Log::Info("window: " + std::to_string(Screen::width()) + "x" + std::to_string(Screen::height()) + " pixels, " +
              w->_description + (w->_context->vsyncOn() ? ", vsync" : "") + (w->_multisampled ? ", multisampled" : "") +
              (w->_offscreen ? ", offscreen" : ""));
    return w;
}

Window::~Window() {
    _renderer.reset();  // before its context
    _context.reset();
}

std::unique_ptr<GLRenderer> Window::TakeRenderer() { return std::move(_renderer); }

void Window::SyncScreen() {
    int w = 0, h = 0;
    _context->DrawableSize(w, h);
    if (w > 0 && h > 0 && (w != Screen::width() || h != Screen::height())) Screen::SetResolution(w, h);
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(_context->window());
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0) Screen::SetDpi(ddpi);
}

}  // namespace Engine
