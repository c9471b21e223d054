/*
 * Resolves a castle button type to one of three authored buttons, then adds or removes a click
 * listener on it. Both subscription calls go through ButtonOf, so they treat a type without a
 * usable button alike: nothing is attached or removed. The panel keeps no list of listeners, so
 * whoever subscribes an action also has to unsubscribe it.
 */
#include "game/ui/debug/DebugScenePanel.h"

#include "engine/core/Fields.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::UI::DebugUI {

using SceneButtonType = DebugScenePanel::SceneButtonType;

std::string DebugScenePanel::SceneButtonTypeName(SceneButtonType buttonType) {
    switch (buttonType) {
        case SceneButtonType::Main: return "Main";
        case SceneButtonType::Stone: return "Stone";
        case SceneButtonType::Ice: return "Ice";
    }
    // Reached only by a value cast from outside the enum: 7 becomes "7", so the error text still
    // identifies it.
    return std::to_string(static_cast<int>(buttonType));
}

Engine::Button* DebugScenePanel::ButtonOf(SceneButtonType buttonType) const {
    switch (buttonType) {
        case SceneButtonType::Main: return _mainCastleButton.Get();
        case SceneButtonType::Stone: return _stoneCastleButton.Get();
        case SceneButtonType::Ice: return _iceCastleButton.Get();
    }
    // The cases above return first, so a known type whose field is empty gives null without this
    // error.
    Utils::DebugX::Error(SceneButtonTypeName(buttonType) + " is not supported");
    return nullptr;
}

void DebugScenePanel::SubscribeOnButtonClick(SceneButtonType buttonType, const Action& action) {
    if (Engine::Button* button = ButtonOf(buttonType)) button->onClick.AddListener(action);
}

void DebugScenePanel::UnsubscribeOnButtonClick(SceneButtonType buttonType, const Action& action) {
    if (Engine::Button* button = ButtonOf(buttonType)) button->onClick.RemoveListener(action);
}

void DebugScenePanel::RegisterFields(Engine::TypeBuilder<DebugScenePanel>& t) {
    t.Field("_mainCastleButton", &DebugScenePanel::_mainCastleButton)
        .Field("_stoneCastleButton", &DebugScenePanel::_stoneCastleButton)
        .Field("_iceCastleButton", &DebugScenePanel::_iceCastleButton);
}

BK_REGISTER_TYPE(DebugScenePanel, "DebugScenePanel") { DebugScenePanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::DebugUI
