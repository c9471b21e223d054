/*
 * Opens an SDL window with an OpenGL context by trying pairs of sample count and API profile until
 * one works. The pair that works is handed to the new object, which owns both handles and frees
 * them in its destructor. A file-wide count of live objects decides when the loaded GL entry
 * points are dropped.
 */
#include "engine/render/GLContext.h"

#include <SDL2/SDL.h>

#include "engine/render/GL.h"

namespace Engine {

namespace {

// Goes up in Create and down in the destructor; reaching zero unloads the GL entry points. It is a
// plain int, so contexts must not be created or destroyed on several threads at once.
int g_contexts = 0;

struct Attempt {
    int profile;
    int major, minor;
};

}  // namespace

std::unique_ptr<GLContext> GLContext::Create(const GLContextOptions& o, std::string& error) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    // One reference to the GL library held for the process, so the driver is
    // not unloaded and reloaded with every window.
    static const bool libraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)libraryHeld;
    std::unique_ptr<GLContext> c(new GLContext());
    ++g_contexts;  // from here the destructor balances the video subsystem
    c->_driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!o.visible) flags |= SDL_WINDOW_HIDDEN;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;

    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0}};
    std::string reasons;
    // With 4 samples and Auto the order is 3.3 core at 4, ES 3.0 at 4, 3.3 core at 0, ES 3.0 at 0,
    // so multisampling outranks the desktop profile.
    for (int msaa : {o.msaaSamples, 0}) {
        for (const Attempt& a : attempts) {
            const bool es = a.profile == SDL_GL_CONTEXT_PROFILE_ES;
            if ((o.api == GLApi::Desktop && es) || (o.api == GLApi::Gles && !es)) continue;
            // Attributes are global to SDL; without the reset, a multisample request would leak
            // into the pass with none. They must be set before the window is created, since that
            // fixes its pixel format.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
            SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
            if (msaa > 0) {
                SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
                SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa);
            }
            SDL_Window* w = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                             o.height, flags);
            if (!w) {
                reasons += std::string(reasons.empty() ? "" : "; ") + "window: " + SDL_GetError();
                continue;
            }
            SDL_GLContext ctx = SDL_GL_CreateContext(w);
            if (!ctx) {
                reasons += std::string(reasons.empty() ? "" : "; ") +
                           (a.profile == SDL_GL_CONTEXT_PROFILE_ES ? "GLES 3.0: " : "OpenGL 3.3 core: ") +
                           SDL_GetError();
                // The next attempt needs other attributes, hence a new window.
                SDL_DestroyWindow(w);
                continue;
            }
            c->_window = w;
            c->_context = ctx;
            c->_gles = a.profile == SDL_GL_CONTEXT_PROFILE_ES;
            // Adaptive vsync first, then plain; refused on offscreen surfaces.
            c->_vsync = o.vsync && (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0);
            if (!o.vsync) SDL_GL_SetSwapInterval(0);
            return c;
        }
        // With no samples requested, the second pass would repeat the first.
        if (o.msaaSamples <= 0) break;
    }
    error = "cannot create an OpenGL context (" + reasons + ")";
    return nullptr;
}

GLContext::~GLContext() {
    // The context goes before the window it was created for.
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(_window);
    // SDL's video stays up for the process: unloading the GL driver between
    // contexts buys nothing and hides the driver's own leaks from the leak
    // checker's module names.
    if (--g_contexts == 0) gl::Unload();
}

void GLContext::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(_window, &width, &height); }

void GLContext::SwapBuffers() { SDL_GL_SwapWindow(_window); }

}  // namespace Engine
