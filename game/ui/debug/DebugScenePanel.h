// DebugScenePanel: the debug panel's three castle buttons. The panel attaches
// its scene loads here by button type; a type with no button is reported
// ("{0} is not supported") and attaches nothing.
#pragma once

#include <string>

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"

namespace Corvalis::Scripts::UI::DebugUI {

class DebugScenePanel final : public Engine::Behaviour<DebugScenePanel> {
public:
    enum class SceneButtonType { Main = 0, Stone = 1, Ice = 2 };
    using Action = Engine::UIEvent<>::Listener;

    void SubscribeOnButtonClick(SceneButtonType buttonType, const Action& action);
    void UnsubscribeOnButtonClick(SceneButtonType buttonType, const Action& action);

    // "Main", "Stone", "Ice"; the number for any other value.
    [[nodiscard]] static std::string SceneButtonTypeName(SceneButtonType buttonType);

    static void RegisterFields(Engine::TypeBuilder<DebugScenePanel>& t);

private:
    // The button of that type; none (and the error) for a type without one.
    [[nodiscard]] Engine::Button* ButtonOf(SceneButtonType buttonType) const;

    Engine::Ref<Engine::Button> _mainCastleButton;   // authored: "G_Main_Castle"
    Engine::Ref<Engine::Button> _stoneCastleButton;  // authored: "G_Stone_Castle"
    Engine::Ref<Engine::Button> _iceCastleButton;    // authored: "G_Ice_Castle"
};

}  // namespace Corvalis::Scripts::UI::DebugUI
