/*
 * Runs a group of tabs in which picking one deselects the rest. There is no central group object:
 * each tab collects all the tabs at start and draws its own state through Apply. A click flips the
 * clicked tab and then calls Apply(false) on the others.
 */
#include "game/ui/mainmenu/TabUIController.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace Corvalis::Scripts::UI::MainMenuPanels {

void TabUIController::OnStart() {
    std::vector<TabUIController*> tabs;
    Engine::World::Current().FindAll(tabs, true);  // tabs on panels not shown yet belong to the group too
    _tabImages.assign(tabs.begin(), tabs.end());
    if (Engine::Button* b = _tabButton.Get()) b->onClick.AddListener<&TabUIController::ChangeState>(this);
    // Draws this tab only, so the authored data must mark a single tab as selected; two would both
    // stay selected until a click.
    Apply(_state);
}

void TabUIController::Apply(bool selected) {
    _state = selected;
    if (Engine::Image* image = _tabImage.Get()) image->SetEnabled(selected);
    if (Engine::SceneObject* content = _tabObject.Get()) content->SetActiveFlag(selected);
    if (Engine::Button* b = _tabButton.Get()) b->interactable = !selected;
}

void TabUIController::ChangeState() {
    // The flip amounts to selecting only because Apply disables a selected tab's button. Calling
    // this directly on a selected tab would leave none selected.
    Apply(!_state);
    for (const Engine::Ref<TabUIController>& ref : _tabImages)
        if (TabUIController* other = ref.Get(); other && other != this) other->Apply(false);
}

void TabUIController::RegisterFields(Engine::TypeBuilder<TabUIController>& t) {
    t.Field("_tabButton", &TabUIController::_tabButton)
        .Field("_tabImage", &TabUIController::_tabImage)
        .Field("_tabObject", &TabUIController::_tabObject)
        .Field("_state", &TabUIController::_state);
}

BK_REGISTER_TYPE(TabUIController, "TabUIController") { TabUIController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::MainMenuPanels
