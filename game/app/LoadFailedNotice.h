// LoadFailedNotice: what the player sees when a scene could not be loaded.
//
// A failed load (a bundle that will not download or is damaged at its
// source, a scene file that is missing) used to leave the player where they
// were with no word: on a victory screen whose claim was spent, or in the
// boot scene at launch. The notice is a persistent overlay above every
// other canvas, the loading screen included. It says the battle could not be
// loaded and offers Retry, which loads the same scene again, and Menu, which
// opens the main menu (a scene of the build itself, needing no download),
// so there is always a way on. Menu is not offered when the main menu itself
// failed. While it is up the notice takes every press.
//
// It lives with the run's managers (GlobalManagers); the global manager
// shows it for every load that fails. Without a notice in the run a failure
// is only logged, as before.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Fwd.h"
#include "game/foundations/BaseInstance.h"

namespace Engine {
class Button;
class CanvasGroup;
class Text;
}  // namespace Engine

namespace Corvalis::Scripts::Utils {

class LoadFailedNotice final : public BaseInstanceDontDestroy<LoadFailedNotice> {
public:
    using Action = std::function<void()>;

    // The player-facing line for a scene that failed to load.
    [[nodiscard]] static std::string MessageFor(const std::string& sceneName);

    // Shows the notice for `sceneName`; Retry runs `retry`, Menu runs `toMenu`
    // (an empty one hides Menu). False when the run has no notice.
    static bool Show(const std::string& sceneName, Action retry, Action toMenu);
    // Hides the notice, if the run has one.
    static void Hide();
    [[nodiscard]] static bool IsShown();

    void OnRetryClick();
    void OnMenuClick();

    static void RegisterFields(Engine::TypeBuilder<LoadFailedNotice>& t);

protected:
    void OnInstanceCreated() override;
    void OnInstanceDestroyed() override;

private:
    [[nodiscard]] static LoadFailedNotice* Live();
    void SetShown(bool shown);

    Engine::Ref<Engine::CanvasGroup> _canvasGroup;  // authored: the whole notice
    Engine::Ref<Engine::Text> _messageText;         // authored: what failed
    Engine::Ref<Engine::Button> _retryButton;       // authored
    Engine::Ref<Engine::Button> _menuButton;        // authored, optional

    Action _retry;   // what Retry does for the failure shown
    Action _toMenu;  // what Menu does; empty = Menu hidden
    bool _shown = false;
};

}  // namespace Corvalis::Scripts::Utils
