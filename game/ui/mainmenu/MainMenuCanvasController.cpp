/*
 * Keeps one panel of the menu canvas on screen at a time. Start-up and the menu's buttons both go
 * through ShowPanel, which looks the panel up by type, switches off the screens of the authored
 * panels and then switches on the one asked for. What gets switched is the canvas child found by
 * ScreenOf, so parts that sit beside a panel come and go with it. No current panel is remembered:
 * each call works from the authored fields alone.
 */
#include "game/ui/mainmenu/MainMenuCanvasController.h"

#include "engine/core/Fields.h"
#include "game/ui/CurrencyPanel.h"

namespace Corvalis::Scripts::UI {

namespace MainMenuPanels {
std::string_view MainMenuPanelTypeName(MainMenuPanelType type) noexcept {
    switch (type) {
        case MainMenuPanelType::Main: return "Main";
        case MainMenuPanelType::Store: return "Store";
        case MainMenuPanelType::Upgrade: return "Upgrade";
        case MainMenuPanelType::Settings: return "Settings";
    }
    return "Unknown";
}
}  // namespace MainMenuPanels

using MainMenuPanels::MainMenuPanelType;

void MainMenuCanvasController::OnStart() {
    if (SharedPanels::CurrencyPanel* currency = _currencyPanel.Get()) currency->ShowInstant();
    ShowPanel(MainMenuPanelType::Main);
}

// A new panel type needs a case here and an entry in ShowPanel's list; without the latter it could
// be shown but would not be hidden again.
BaseUIPanel* MainMenuCanvasController::GetPanel(MainMenuPanelType type) const {
    switch (type) {
        case MainMenuPanelType::Main: return _mainPanel.Get();
        case MainMenuPanelType::Store: return _storePanel.Get();
        case MainMenuPanelType::Upgrade: return _upgradePanel.Get();
        case MainMenuPanelType::Settings: return _settingsPanel.Get();
    }
    return nullptr;
}

Engine::SceneObject* MainMenuCanvasController::ScreenOf(const BaseUIPanel& panel) const {
    Engine::SceneObject* screen = panel.gameObject();
    // The walk keeps `screen` one step behind `up`. For canvas > A > B > panel it moves from the
    // panel to B to A, then meets the canvas and returns A.
    for (Engine::SceneObject* up = screen->parentObject(); up; up = up->parentObject()) {
        if (up == gameObject()) return screen;
        screen = up;
    }
    return panel.gameObject();  // not under this canvas: only the panel itself
}

void MainMenuCanvasController::ShowPanel(MainMenuPanelType type) {
    BaseUIPanel* shown = GetPanel(type);
    // Checked before anything is hidden, so a type without a panel leaves the present screen as it
    // is instead of blanking the menu.
    if (!shown) return;
    for (MainMenuPanelType each :
         {MainMenuPanelType::Main, MainMenuPanelType::Store, MainMenuPanelType::Upgrade, MainMenuPanelType::Settings})
        if (BaseUIPanel* panel = GetPanel(each)) {
            panel->HideInstant();
            ScreenOf(*panel)->SetActiveFlag(false);
        }
    // Has to follow the whole loop: two panels may share one screen, and a later pass would switch
    // it off again.
    ScreenOf(*shown)->SetActiveFlag(true);
    shown->ShowInstant();
}

void MainMenuCanvasController::RegisterFields(Engine::TypeBuilder<MainMenuCanvasController>& t) {
    t.Field("_currencyPanel", &MainMenuCanvasController::_currencyPanel)
        .Field("_mainPanel", &MainMenuCanvasController::_mainPanel)
        .Field("_storePanel", &MainMenuCanvasController::_storePanel)
        .Field("_upgradePanel", &MainMenuCanvasController::_upgradePanel)
        .Field("_settingsPanel", &MainMenuCanvasController::_settingsPanel);
}

BK_REGISTER_TYPE(MainMenuCanvasController, "MainMenuCanvasController") {
    Engine::RegisterEnumNames<MainMenuPanelType>({{"Main", MainMenuPanelType::Main},
                                                  {"Store", MainMenuPanelType::Store},
                                                  {"Upgrade", MainMenuPanelType::Upgrade},
                                                  {"Settings", MainMenuPanelType::Settings}});
    MainMenuCanvasController::RegisterFields(t);
}

}  // namespace Corvalis::Scripts::UI
