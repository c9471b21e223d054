/*
 * Finds or creates the shared routine host, held in a reference that reads as null once the host
 * is destroyed with its scene.
 */
#include "game/app/MainThreadRunner.h"

#include "engine/core/World.h"

namespace Corvalis::Scripts::Utils {

MainThreadRunner& MainThreadRunner::Instance() {
    if (MainThreadRunner* live = _instance.Get()) return *live;
    Engine::SceneObject* host = Engine::World::Current().CreateObject("MainThreadRunner");
    MainThreadRunner* runner = host->AddComponent<MainThreadRunner>();
    _instance = runner;
    return *runner;
}

}  // namespace Corvalis::Scripts::Utils
