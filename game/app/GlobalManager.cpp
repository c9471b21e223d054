/*
 * Funnels gameplay scene changes through one path: a request is stored in _currentGameplayScene,
 * then StartLoad builds a new SceneLoader and hands it the success and failure callbacks. A
 * failure leads to OfferWayOn, whose buttons come back in through LoadSceneByName. Callbacks that
 * can outlast this object hold an Engine::Ref and check it before use.
 */
#include "game/app/GlobalManager.h"

#include "engine/core/Fields.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/app/LoadFailedNotice.h"
#include "game/app/SceneLoader.h"
#include "game/foundations/Constants.h"
#include "game/foundations/DebugX.h"
#include "game/ui/SceneLoads.h"
#include "game/ui/settings/GameSettings.h"

namespace Corvalis::Scripts::Managers {

using Utils::DebugX;

// Both are defined here because the header only forward-declares SceneLoader, and destroying the
// unique_ptr to it needs the complete type.
GlobalManager::GlobalManager() = default;
GlobalManager::~GlobalManager() = default;

// The template is checked first, so no flag can ask for a monitor that does not exist. In the
// editor only the editor flag counts: with _forceShowPerfMonitor set and
// _forceShowPerfMonitorInEditor clear, the answer there is false.
bool GlobalManager::WantsPerfMonitor() const noexcept {
    if (!_perfMonitorTemplate) return false;
    if (Engine::Platform::IsEditor()) return _forceShowPerfMonitorInEditor;
    return Engine::Platform::IsDevelopmentBuild() || _forceShowPerfMonitor;
}

bool GlobalManager::IsLoading() const noexcept { return _sceneLoader && _sceneLoader->IsLoading(); }

void GlobalManager::OnInstanceCreated() {
    UI::GameSettings::ApplyVolumes();  // the stored volumes, from the first sound of the run
    UI::SceneLoads::SetLoader([self = Engine::Ref<GlobalManager>(this)](const std::string& sceneName) {
        if (GlobalManager* manager = self.Get()) manager->LoadSceneByName(sceneName);
    });
}

// Takes the hook out again, so the battle screens no longer hold a loader aimed at a manager that
// is gone.
void GlobalManager::OnInstanceDestroyed() { UI::SceneLoads::SetLoader({}); }

void GlobalManager::OnStart() {
    if (!WantsPerfMonitor()) return;
    Engine::World& world = Engine::World::Current();
    // The dereference relies on WantsPerfMonitor having returned false for a null template.
    Engine::SceneObject* monitor = world.CloneObject(*_perfMonitorTemplate);
    world.KeepAcrossScenes(monitor);
}

// The scene becomes current before its load begins, not after it succeeds, so LoadCurrentScene
// after a failure asks for the failed scene again.
void GlobalManager::LoadSceneByName(const std::string& sceneName, std::function<void(const std::string&)> onFailed) {
    _currentGameplayScene = Utils::SceneLoadingParams{sceneName, Engine::LoadSceneMode::Single};
    StartLoad(std::move(onFailed));
}

void GlobalManager::LoadCurrentScene() {
    if (_currentGameplayScene.SceneName.empty()) {
        // Started directly in a gameplay scene, without the boot loader.
        const Engine::Scene* active = Engine::World::Current().GetActiveScene();
        _currentGameplayScene.LoadSceneMode = Engine::LoadSceneMode::Single;
        _currentGameplayScene.SceneName = active ? active->name() : std::string();
    }
    StartLoad({});
}

void GlobalManager::StartLoad(std::function<void(const std::string&)> onFailed) {
    Engine::Time::targetFrameRate = kTargetFrameRate;
    // The previous loader goes with its load: a scene the player left is never put back.
    _sceneLoader = std::make_unique<Utils::SceneLoader>(std::make_shared<Utils::LoadingProgressBar>());
    // Copied because _currentGameplayScene may already name a later request by the time a callback
    // runs.
    const std::string name = _currentGameplayScene.SceneName;
    _sceneLoader->Load(
        _currentGameplayScene,
        [name] {
            if (DebugX::Heard()) DebugX::SceneLoaded(name + " has loaded");
        },
        [self = Engine::Ref<GlobalManager>(this), name, onFailed = std::move(onFailed)](const std::string& error) {
            // The order is log, notice, then the caller's handler, which therefore runs with the
            // notice already up. The handler is called even if the manager has gone by then.
            DebugX::Error("Could not load: " + name + ", " + error);
            if (GlobalManager* manager = self.Get()) manager->OfferWayOn(name);
            if (onFailed) onFailed(error);
        });
}

void GlobalManager::OfferWayOn(const std::string& failedScene) {
    const Engine::Ref<GlobalManager> self(this);
    // Retry passes no onFailed, so the original caller's handler does not hear a second failure;
    // the log and the notice still do their part.
    Utils::LoadFailedNotice::Action retry = [self, failedScene] {
        if (GlobalManager* manager = self.Get()) manager->LoadSceneByName(failedScene);
    };
    // Stays empty when the menu itself failed, which makes the notice hide its menu button and
    // leave only Retry.
    Utils::LoadFailedNotice::Action toMenu;
    if (failedScene != ApplicationCore::Constants::Scenes::MainMenu)
        toMenu = [self] {
            if (GlobalManager* manager = self.Get()) manager->LoadSceneByName(ApplicationCore::Constants::Scenes::MainMenu);
        };
    Utils::LoadFailedNotice::Show(failedScene, std::move(retry), std::move(toMenu));
}

void GlobalManager::RegisterFields(Engine::TypeBuilder<GlobalManager>& t) {
    t.Field("_forceShowPerfMonitor", &GlobalManager::_forceShowPerfMonitor);
    t.Field("_forceShowPerfMonitorInEditor", &GlobalManager::_forceShowPerfMonitorInEditor);
    t.Field("_perfMonitorTemplate", &GlobalManager::_perfMonitorTemplate);
}

BK_REGISTER_TYPE(GlobalManager, "GlobalManager") { GlobalManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
