/*
 * Shows a hint string in a referenced label and moves the rectangle of its own object, each part
 * working without the other.
 */
#include "game/tutorial/TutorialHintText.h"

#include "engine/core/Fields.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/Text.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::Tutorial {

// Missing parts are only reported here; SetText and MoveTo test for them again and then do
// nothing.
void TutorialHintText::OnCreate() {
    _cachedRectTransform = gameObject()->Get<Engine::UIRect>();
    if (!_cachedRectTransform)
        Utils::DebugX::Error(gameObject()->Path() + ": TutorialHintText needs a UIRect on its object to be placed");
    if (!_mainText)
        Utils::DebugX::Error(gameObject()->Path() + ": TutorialHintText: field \"_mainText\" is not set; the hints stay blank");
}

Engine::Text* TutorialHintText::MainText() const { return _mainText.Get(); }

void TutorialHintText::SetText(const std::string& newText) {
    if (Engine::Text* label = _mainText.Get()) label->text = newText;
}

// The offset counts from the rectangle's anchors, so a caller that changes these, as TutorialMode
// does when it sizes the hint, must do so before computing the position.
void TutorialHintText::MoveTo(const Engine::Vector3& newPos) {
    if (_cachedRectTransform) _cachedRectTransform->anchorOffset = {newPos.x, newPos.y};
}

void TutorialHintText::RegisterFields(Engine::TypeBuilder<TutorialHintText>& t) {
    t.Field("_mainText", &TutorialHintText::_mainText);
}

BK_REGISTER_TYPE(TutorialHintText, "TutorialHintText") { TutorialHintText::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Tutorial
