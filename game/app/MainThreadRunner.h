// MainThreadRunner: a host for the timed routines of code that has no
// component of its own (the scene loader's progress reporters, delayed panel
// displays). Made on first request as a scene object "MainThreadRunner" in
// the active scene; it is not kept across scenes, so a load that replaces all
// scenes ends it and every routine on it, and the next request makes a new
// one. It takes no work from other threads: everything on it runs on the
// main thread like every other routine.
#pragma once

#include "engine/core/SceneObject.h"

namespace Corvalis::Scripts::Utils {

class MainThreadRunner final : public Engine::Behaviour<MainThreadRunner> {
public:
    // The runner in use, made first if there is none (or it was destroyed).
    [[nodiscard]] static MainThreadRunner& Instance();

private:
    static inline Engine::Ref<MainThreadRunner> _instance;
};

}  // namespace Corvalis::Scripts::Utils
