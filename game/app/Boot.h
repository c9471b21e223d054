// The way from launch into the first battle.
//
//   1. The platform loads the boot scene; right after its objects exist and
//      before their first frame it calls GlobalManagersLoader::OnApplicationLoad,
//      which asks for "GlobalManagers" additively.
//   2. When that scene has loaded, its persistent singletons (the global
//      manager, the deck, player and unit stats, the loading screen, the
//      start-up services) have already moved to the kept set; the loader
//      unloads the rest of it once and detaches itself.
//   3. BootstrapSceneLoader, in the boot scene, waits frame by frame for the
//      deck manager to report the player's deck loaded, then asks the global
//      manager for "Tutorial" when the tutorial is not passed, else "G_Ice_Castle".
#pragma once

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts::ApplicationCore {

class GlobalManagersLoader {
public:
    // Once per run, after the first scene's objects were created.
    static void OnApplicationLoad();
    // The scene manager's scene-loaded notice.
    static void OnGlobalManagersSceneLoaded(Engine::Scene& scene, Engine::LoadSceneMode mode);
    // Whether it is still listening for the global-managers scene.
    [[nodiscard]] static bool IsWaiting() noexcept;
};

class BootstrapSceneLoader final : public Engine::Behaviour<BootstrapSceneLoader> {
public:
    // The first gameplay scene for a run with this tutorial flag.
    [[nodiscard]] static const char* FirstScene(bool isTutorialPassed) noexcept;

protected:
    void OnStart() override;

private:
    Engine::Routine WaitForDeckLoad();
    void LoadScene();

    bool _isTutorialPassed = false;                     // the stored flag, read once
    Managers::GlobalManager* _globalManager = nullptr;  // persistent: outlives this loader
};

}  // namespace Corvalis::Scripts::ApplicationCore
