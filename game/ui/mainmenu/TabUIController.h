// TabUIController: one tab of a group that behaves as radio buttons.
//
// A selected tab shows its highlight and its content and its button cannot be
// pressed; clicking another tab selects that one and deselects every other tab
// of the scene, so exactly the last clicked tab is selected. The starting
// selection is authored (_state); the group is every tab found in the scene
// when first activated.
#pragma once

#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"

namespace Engine {
class Button;
class Image;
}  // namespace Engine

namespace Corvalis::Scripts::UI::MainMenuPanels {

class TabUIController final : public Engine::Behaviour<TabUIController> {
public:
    // Selects this tab (a selected tab's button is not interactable, so a click always selects) and deselects the others.
    void ChangeState();
    [[nodiscard]] bool IsSelected() const noexcept { return _state; }

    static void RegisterFields(Engine::TypeBuilder<TabUIController>& t);

protected:
    void OnStart() override;

private:
    // Highlight, content and button for `selected`.
    void Apply(bool selected);

    Engine::Ref<Engine::Button> _tabButton;            // authored: the tab itself
    Engine::Ref<Engine::Image> _tabImage;              // authored: highlight, enabled while selected
    Engine::Ref<Engine::SceneObject> _tabObject;        // authored: the content, active while selected
    bool _state = false;                               // selected; authored starting value
    std::vector<Engine::Ref<TabUIController>> _tabImages;  // every tab of the scene (itself included), found when first activated
};

}  // namespace Corvalis::Scripts::UI::MainMenuPanels
