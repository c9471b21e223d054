/*
 * Forwards a stepper's clicks, enabled state and label text to its authored widgets. The public
 * methods resolve a reference and pass the raw pointer to small helpers, which hold the null test
 * for both arrows. DebugPanel subscribes to the arrows and answers each click by writing a new
 * label through SetText.
 */
#include "game/ui/debug/DebugInteractableUI.h"

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::UI::DebugUI {

namespace {
void Subscribe(Engine::Button* arrow, const DebugInteractableUI::Action& action) {
    if (arrow) arrow->onClick.AddListener(action);
}
// The action must match the one that was attached. DebugPanel builds a new one for removal, bound
// to the same method and object, so the match rests on what a listener is bound to and not on
// which copy is passed.
void Unsubscribe(Engine::Button* arrow, const DebugInteractableUI::Action& action) {
    if (arrow) arrow->onClick.RemoveListener(action);
}
void SetArrowInteractable(Engine::Button* arrow, bool interactable) {
    if (arrow) arrow->interactable = interactable;
}
}  // namespace

void DebugInteractableUI::SubscribeOnLeftArrow(const Action& action) { Subscribe(_leftArrow.Get(), action); }
void DebugInteractableUI::SubscribeOnRightArrow(const Action& action) { Subscribe(_rightArrow.Get(), action); }
void DebugInteractableUI::UnsubscribeOnLeftArrow(const Action& action) { Unsubscribe(_leftArrow.Get(), action); }
void DebugInteractableUI::UnsubscribeOnRightArrow(const Action& action) { Unsubscribe(_rightArrow.Get(), action); }

void DebugInteractableUI::SetInteractable(bool interactable) {
    // Each arrow is resolved on its own, so a missing one does not keep the other from changing.
    SetLeftArrowInteractable(interactable);
    SetRightArrowInteractable(interactable);
}
void DebugInteractableUI::SetLeftArrowInteractable(bool interactable) { SetArrowInteractable(_leftArrow.Get(), interactable); }
void DebugInteractableUI::SetRightArrowInteractable(bool interactable) { SetArrowInteractable(_rightArrow.Get(), interactable); }

void DebugInteractableUI::SetText(const std::string& newText) {
    // The text is shown as given; number formatting is left to the caller.
    if (Engine::Text* label = _changeableText.Get()) label->text = newText;
}

void DebugInteractableUI::RegisterFields(Engine::TypeBuilder<DebugInteractableUI>& t) {
    t.Field("_leftArrow", &DebugInteractableUI::_leftArrow)
        .Field("_rightArrow", &DebugInteractableUI::_rightArrow)
        .Field("_changeableText", &DebugInteractableUI::_changeableText);
}

BK_REGISTER_TYPE(DebugInteractableUI, "DebugInteractableUI") { DebugInteractableUI::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::DebugUI
