/*
 * Puts up a panel after a failed scene load and runs whichever way on the player picks. Static
 * calls find the notice in the current world and pass through SetShown, which keeps the _shown
 * flag and the canvas group in step. The two actions are supplied anew by each Show, and the click
 * handlers act only while the flag is set.
 */
#include "game/app/LoadFailedNotice.h"

#include "engine/core/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/foundations/Constants.h"
#include "game/foundations/CorvalisExtensions.h"

namespace Corvalis::Scripts::Utils {

// Any scene other than the main menu is called "The battle", the tutorial included.
std::string LoadFailedNotice::MessageFor(const std::string& sceneName) {
    const char* what = sceneName == ApplicationCore::Constants::Scenes::MainMenu ? "The menu" : "The battle";
    return std::string(what) + " could not be loaded.\nCheck your connection and try again.";
}

// Null when there is no world or no notice in it; callers treat that as nothing to show or hide.
LoadFailedNotice* LoadFailedNotice::Live() {
    return Engine::World::HasCurrent() ? Engine::World::Current().FindFirst<LoadFailedNotice>(true) : nullptr;
}

// Returns false when no notice exists, and the actions are then dropped uncalled. Showing again
// while already shown replaces the message and both actions, so the latest failure wins.
bool LoadFailedNotice::Show(const std::string& sceneName, Action retry, Action toMenu) {
    LoadFailedNotice* notice = Live();
    if (!notice) return false;
    notice->_retry = std::move(retry);
    notice->_toMenu = std::move(toMenu);
    if (Engine::Text* message = notice->_messageText.Get()) message->text = MessageFor(sceneName);
    // An empty action means there is no such way on, so the button is hidden; a later Show with an
    // action brings it back.
    if (Engine::Button* menu = notice->_menuButton.Get()) menu->gameObject()->SetActiveFlag(bool(notice->_toMenu));
    notice->SetShown(true);
    return true;
}

void LoadFailedNotice::Hide() {
    if (LoadFailedNotice* notice = Live()) notice->SetShown(false);
}

bool LoadFailedNotice::IsShown() {
    const LoadFailedNotice* notice = Live();
    return notice && notice->_shown;
}

void LoadFailedNotice::SetShown(bool shown) {
    // Set before the group is checked, so IsShown and the click guards stay right even without a
    // canvas group.
    _shown = shown;
    Engine::CanvasGroup* group = _canvasGroup.Get();
    if (!group) return;
    if (shown) CorvalisExtensions::EnableGroup(*group);
    else CorvalisExtensions::DisableGroup(*group);
    // Hidden, its buttons are gone, not merely see-through.
    group->gameObject()->SetActiveFlag(shown);
}

// Works from a local copy because the action may call Show before it returns, which assigns a new
// _retry; running the member directly would replace a function in mid-call. Hiding clears _shown,
// so a second click on the same notice does nothing.
void LoadFailedNotice::OnRetryClick() {
    if (!_shown) return;
    // Hidden first: a retry that fails at once shows the notice again.
    Action retry = _retry;
    SetShown(false);
    if (retry) retry();
}

void LoadFailedNotice::OnMenuClick() {
    if (!_shown) return;
    // Copied for the same reason as in OnRetryClick: a menu load that fails at once overwrites
    // _toMenu.
    Action toMenu = _toMenu;
    SetShown(false);
    if (toMenu) toMenu();
}

// Either button may be unset and is then skipped. Ending with SetShown(false) makes the notice
// start hidden whatever state the scene was authored in.
void LoadFailedNotice::OnInstanceCreated() {
    if (Engine::Button* b = _retryButton.Get()) b->onClick.AddListener<&LoadFailedNotice::OnRetryClick>(this);
    if (Engine::Button* b = _menuButton.Get()) b->onClick.AddListener<&LoadFailedNotice::OnMenuClick>(this);
    SetShown(false);
}

// Mirrors the listeners added at creation, so a button that outlives the notice does not call into
// a destroyed object.
void LoadFailedNotice::OnInstanceDestroyed() {
    if (Engine::Button* b = _retryButton.Get()) b->onClick.RemoveListener<&LoadFailedNotice::OnRetryClick>(this);
    if (Engine::Button* b = _menuButton.Get()) b->onClick.RemoveListener<&LoadFailedNotice::OnMenuClick>(this);
}

void LoadFailedNotice::RegisterFields(Engine::TypeBuilder<LoadFailedNotice>& t) {
    t.Field("_canvasGroup", &LoadFailedNotice::_canvasGroup)
        .Field("_messageText", &LoadFailedNotice::_messageText)
        .Field("_retryButton", &LoadFailedNotice::_retryButton)
        .Field("_menuButton", &LoadFailedNotice::_menuButton);
}

BK_REGISTER_TYPE(LoadFailedNotice, "LoadFailedNotice") { LoadFailedNotice::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Utils
