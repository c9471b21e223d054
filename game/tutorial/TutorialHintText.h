// TutorialHintText: the label the tutorial fills with its hints and places.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

#include <string>

namespace Engine {
class UIRect;
class Text;
}  // namespace Engine

namespace Corvalis::Scripts::Tutorial {

class TutorialHintText final : public Engine::Behaviour<TutorialHintText> {
public:
    void SetText(const std::string& newText);
    // At once: the label's anchored position becomes (newPos.x, newPos.y); z is ignored.
    void MoveTo(const Engine::Vector3& newPos);

    [[nodiscard]] Engine::Text* MainText() const;

    static void RegisterFields(Engine::TypeBuilder<TutorialHintText>& t);

protected:
    void OnCreate() override;

private:
    friend struct TutorialHintTextAuthoring;  // tests build labels in code

    Engine::Ref<Engine::Text> _mainText;                   // authored: the label
    Engine::UIRect* _cachedRectTransform = nullptr;  // own component, taken at creation
};

}  // namespace Corvalis::Scripts::Tutorial
