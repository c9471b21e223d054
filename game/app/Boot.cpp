/*
 * Works in two halves that never call each other. The static half listens on the world's
 * sceneLoaded event and uses a file-level flag to show whether it is still waiting. The other half
 * is a scene component that runs a routine and polls the world for a loaded deck. They meet only
 * through the objects the world holds, so the polling makes no assumption about which frame those
 * objects arrive in.
 */
#include "game/app/Boot.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "game/app/GlobalManager.h"
#include "game/foundations/Constants.h"
#include "game/foundations/DebugX.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/cards/DeckManager.h"

namespace Corvalis::Scripts::ApplicationCore {

using Utils::DebugX;

namespace {
using SceneLoadedListener = Engine::Event<Engine::Scene&, Engine::LoadSceneMode>::Listener;
const SceneLoadedListener kSceneLoaded =
    SceneLoadedListener::Free<&GlobalManagersLoader::OnGlobalManagersSceneLoaded>();
bool g_waiting = false;
}  // namespace

// ---- the global-managers scene ---------------------------------------------------------------------

void GlobalManagersLoader::OnApplicationLoad() {
    Engine::World& world = Engine::World::Current();
    // Attached before the load is requested, so the notice cannot slip past however soon the scene
    // arrives.
    world.sceneLoaded.AddListener(kSceneLoaded);
    g_waiting = true;
    world.LoadScene(Constants::Scenes::GlobalManagers, Engine::LoadSceneMode::Additive);
    if (DebugX::Heard()) DebugX::SceneLoaded("MANAGERS Scene is loaded");
}

void GlobalManagersLoader::OnGlobalManagersSceneLoaded(Engine::Scene& scene, Engine::LoadSceneMode) {
    // The event reports other scenes too; those leave the listener attached and the flag set.
    if (scene.name() != Constants::Scenes::GlobalManagers) return;
    if (DebugX::Heard()) DebugX::SceneUnloaded("MANAGERS Scene is unloaded");
    Engine::World& world = Engine::World::Current();
    world.UnloadScene(scene.name());
    world.sceneLoaded.RemoveListener(kSceneLoaded);
    g_waiting = false;
}

bool GlobalManagersLoader::IsWaiting() noexcept { return g_waiting; }

// ---- the boot loader ---------------------------------------------------------------------------------

const char* BootstrapSceneLoader::FirstScene(bool isTutorialPassed) noexcept {
    return isTutorialPassed ? Constants::Scenes::IceCastle : Constants::Scenes::Tutorial;
}

void BootstrapSceneLoader::OnStart() {
    // The global-managers scene is asked for before this frame but arrives at
    // its end; the manager is looked up again once the deck is in.
    _globalManager = Engine::World::Current().FindFirst<Managers::GlobalManager>();
    // Read before the wait begins, so a change to the stored flag while the deck loads does not
    // alter which scene is opened.
    _isTutorialPassed = Utils::PrefsCenter::TutorialPassed();
    StartRoutine(WaitForDeckLoad());
}

Engine::Routine BootstrapSceneLoader::WaitForDeckLoad() {
    for (;;) {
        // Looked up afresh on each pass because the deck manager may not exist yet. There is no
        // time limit: until a deck reports itself loaded, the routine yields a frame and tries
        // again.
        Managers::DeckManager* deck = Engine::World::Current().FindFirst<Managers::DeckManager>();
        if (deck && deck->IsDeckLoaded()) break;
        co_await Engine::NextFrame{};
    }
    LoadScene();
}

void BootstrapSceneLoader::LoadScene() {
    if (!_globalManager) _globalManager = Managers::GlobalManager::Instance();
    if (!_globalManager) return;  // the singleton's warning said so
    _globalManager->LoadSceneByName(FirstScene(_isTutorialPassed));
}

BK_REGISTER_TYPE(BootstrapSceneLoader, "BootstrapSceneLoader") {}

}  // namespace Corvalis::Scripts::ApplicationCore
