/*
 * Routes scene changes through one replaceable function. LoadCurrentScene looks up the active
 * scene's name and hands it to LoadSceneByName, which calls the installed loader or, with none
 * installed, asks the world directly.
 */
#include "game/ui/SceneLoads.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::UI::SceneLoads {

namespace {
// A function-local static is built on first use, so a loader can be installed even during static
// initialisation. It starts empty.
Loader& CurrentLoader() {
    static Loader loader;
    return loader;
}
}  // namespace

void SetLoader(Loader loader) { CurrentLoader() = std::move(loader); }

void LoadSceneByName(const std::string& sceneName) {
    // An empty std::function tests false. An installed loader gets the name unchecked; the source
    // check below covers the world's own load only.
    if (const Loader& loader = CurrentLoader()) {
        loader(sceneName);
        return;
    }
    Engine::World& world = Engine::World::Current();
    if (!world.HasSceneSourceFor(sceneName)) {
        Utils::DebugX::Error("SceneLoads: no scene named \"" + sceneName + "\"; the current scene stays");
        return;
    }
    world.LoadScene(sceneName, Engine::LoadSceneMode::Single);
}

void LoadCurrentScene() {
    const Engine::Scene* active = Engine::World::Current().GetActiveScene();
    if (!active) {
        Utils::DebugX::Error("SceneLoads: no active scene to load again");
        return;
    }
    LoadSceneByName(active->name());
}

}  // namespace Corvalis::Scripts::UI::SceneLoads
