/*
 * Forwards the engine's pointer-down and pointer-up callbacks to two subscriber events, dropping
 * the pointer data and keeping no state.
 */
#include "game/ui/layout/UIButtonHandler.h"

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::UI {

void UIButtonHandler::OnPointerDown(const Engine::PointerEventData&) { onDown.Invoke(); }

void UIButtonHandler::OnPointerUp(const Engine::PointerEventData&) { onUp.Invoke(); }

BK_REGISTER_TYPE(UIButtonHandler, "UIButtonHandler") {}

}  // namespace Corvalis::Scripts::UI
