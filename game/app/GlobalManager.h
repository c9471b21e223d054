// GlobalManager: the one place through which the game changes its gameplay
// scene, alive from the global-managers scene to the end of the run.
//
// LoadSceneByName loads a scene replacing all others (through a SceneLoader
// with the fill-bar reporter) and remembers it; LoadCurrentScene loads the
// remembered one again, or the active scene when the run began directly in
// a gameplay scene. A failure is logged ("Could not load: {0}, {1}"), the
// game stays where it was, and the load-failed notice tells the player and
// offers Retry and the main menu, so no screen strands them. A new load cancels one still running, so the
// scene the player asked for last is the one that lands.
//
// When first activated it shows the on-screen performance monitor: outside
// the editor in a debug build or with _forceShowPerfMonitor, inside it only
// with _forceShowPerfMonitorInEditor. (Our development build counts as the
// editor.) The monitor is kept across scenes, as the manager itself is.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "game/app/SceneLoadingParams.h"
#include "game/foundations/BaseInstance.h"

namespace Engine {
class Template;
template <class T>
class TypeBuilder;
}  // namespace Engine
namespace Corvalis::Scripts::Utils {
class SceneLoader;
}

namespace Corvalis::Scripts::Managers {

class GlobalManager final : public Utils::BaseInstanceDontDestroy<GlobalManager> {
public:
    static constexpr int kTargetFrameRate = 60;

    GlobalManager();
    ~GlobalManager() override;

    // Loads `sceneName` replacing all scenes and makes it current. `onFailed`
    // (optional, for callers with a plan B) hears the error text after it is logged.
    void LoadSceneByName(const std::string& sceneName, std::function<void(const std::string&)> onFailed = {});
    // Loads the current gameplay scene again.
    void LoadCurrentScene();

    // Whether a load it started is still running.
    [[nodiscard]] bool IsLoading() const noexcept;
    [[nodiscard]] const Utils::SceneLoadingParams& CurrentGameplayScene() const noexcept {
        return _currentGameplayScene;
    }
    // Whether the performance monitor is to be shown in this build.
    [[nodiscard]] bool WantsPerfMonitor() const noexcept;

    static void RegisterFields(Engine::TypeBuilder<GlobalManager>& t);

protected:
    // The battle screens' buttons (UI::SceneLoads) load through this manager while it lives.
    void OnInstanceCreated() override;
    void OnInstanceDestroyed() override;
    void OnStart() override;

private:
    void StartLoad(std::function<void(const std::string&)> onFailed);
    // After a failed load: the notice with Retry (the same scene) and, unless the menu itself failed, Menu.
    void OfferWayOn(const std::string& failedScene);

    bool _forceShowPerfMonitor = false;                // authored: show in release player builds too
    bool _forceShowPerfMonitorInEditor = false;        // authored: show in the editor (our development build)
    Engine::Template* _perfMonitorTemplate = nullptr;  // authored: the monitor to clone; none = no monitor

    Utils::SceneLoadingParams _currentGameplayScene;   // the last gameplay load; "" until the first
    std::unique_ptr<Utils::SceneLoader> _sceneLoader;  // owns the running load; replaced (cancelling it) by the next
};

}  // namespace Corvalis::Scripts::Managers
