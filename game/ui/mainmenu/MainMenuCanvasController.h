// MainMenuCanvasController: the main menu's one canvas and its panels.
//
// The menu (Main), the store, the upgrade screen and the settings sit on the
// same canvas and are shown one at a time; the gold and gem display stays
// above them. When first activated it shows the currency panel, then the menu.
// The panels are authored one field per type; showing a type left empty does
// nothing (a menu button whose panel this build leaves out stays inert).
// A panel may sit inside a larger screen on the canvas (the upgrade panel
// sits beside its model stage and its info, in the screen the battles show
// too); the menu shows and hides the whole child of the canvas that holds it.
#pragma once

#include <string_view>

#include "engine/core/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI::MainMenuPanels {
enum class MainMenuPanelType { Main = 0, Store = 1, Upgrade = 2, Settings = 3 };
[[nodiscard]] std::string_view MainMenuPanelTypeName(MainMenuPanelType type) noexcept;
}  // namespace Corvalis::Scripts::UI::MainMenuPanels

namespace Corvalis::Scripts::UI::SharedPanels {
class CurrencyPanel;
}

namespace Corvalis::Scripts::UI {

class MainMenuCanvasController final : public Engine::Behaviour<MainMenuCanvasController, BaseCanvasController> {
public:
    using MainMenuPanelType = MainMenuPanels::MainMenuPanelType;

    // Hides every registered panel (and its screen) and shows `type`'s at once; nothing for an unregistered type.
    void ShowPanel(MainMenuPanelType type);
    // The panel authored for the type, or none.
    [[nodiscard]] BaseUIPanel* GetPanel(MainMenuPanelType type) const;

    static void RegisterFields(Engine::TypeBuilder<MainMenuCanvasController>& t);

protected:
    void OnStart() override;

private:
    // The child of this canvas that holds `panel` (the panel's own object when it is one, or not under the canvas).
    [[nodiscard]] Engine::SceneObject* ScreenOf(const BaseUIPanel& panel) const;

    Engine::Ref<SharedPanels::CurrencyPanel> _currencyPanel;  // authored: gold and gems
    Engine::Ref<BaseUIPanel> _mainPanel;                      // authored, each optional
    Engine::Ref<BaseUIPanel> _storePanel;
    Engine::Ref<BaseUIPanel> _upgradePanel;
    Engine::Ref<BaseUIPanel> _settingsPanel;
};

}  // namespace Corvalis::Scripts::UI
