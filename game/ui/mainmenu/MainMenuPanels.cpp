/*
 * Connects the menu's buttons to panel switches and to the load of the battle scene. The panels
 * reach the menu by casting their CanvasController, while PanelSwitchButton searches its parents;
 * both ways end in ShowPanel. Button listeners are set up at start, after the scene loader has
 * been made at creation. A button or menu controller that is absent simply makes its step do
 * nothing.
 */
#include "game/ui/mainmenu/MainMenuPanels.h"

#include "engine/core/Fields.h"
#include "game/app/SceneLoader.h"
#include "game/foundations/Constants.h"

namespace Corvalis::Scripts::UI::MainMenuPanels {

namespace {
MainMenuCanvasController* MenuOf(const Engine::SceneObject& object) {
    return object.GetInParent<MainMenuCanvasController>();
}
}  // namespace

// ---- the menu -------------------------------------------------------------------------------

MainMenuPanel::MainMenuPanel() = default;
// Defined here because the header only forward-declares SceneLoader, and the unique_ptr needs the
// complete type to delete it.
MainMenuPanel::~MainMenuPanel() = default;

void MainMenuPanel::OnCreate() {
    // This override replaces the base class's creation step, so that step has to be called
    // explicitly.
    BaseUIPanel::OnCreate();
    _sceneLoader = std::make_unique<Utils::SceneLoader>(std::make_shared<Utils::LoadingScreenProgress>());
}

void MainMenuPanel::OnStart() {
    if (Engine::Button* b = _playButton.Get()) Attach<&MainMenuPanel::OnPlayClick>(b->onClick, this);
    if (Engine::Button* b = _upgradeButton.Get()) Attach<&MainMenuPanel::OnUpgradeClick>(b->onClick, this);
    if (Engine::Button* b = _settingsButton.Get()) Attach<&MainMenuPanel::OnSettingsClick>(b->onClick, this);
}

MainMenuCanvasController* MainMenuPanel::_mainMenuCanvasController() const {
    // The cast gives null both for an empty reference and for a canvas controller of another kind,
    // so callers need only one check.
    return dynamic_cast<MainMenuCanvasController*>(CanvasController.Get());
}

void MainMenuPanel::OnPlayClick() {
    if (!_sceneLoader) return;
    const Utils::SceneLoadingParams params{std::string(ApplicationCore::Constants::Scenes::MainCastle), Engine::LoadSceneMode::Single};
    // The callbacks capture nothing, so they hold no pointer to this panel, which the load may
    // remove before they run.
    _sceneLoader->Load(params, [] {}, [](const std::string&) {});
}

void MainMenuPanel::OnUpgradeClick() {
    if (MainMenuCanvasController* menu = _mainMenuCanvasController()) menu->ShowPanel(MainMenuPanelType::Upgrade);
}

void MainMenuPanel::OnSettingsClick() {
    if (MainMenuCanvasController* menu = _mainMenuCanvasController()) menu->ShowPanel(MainMenuPanelType::Settings);
}

void MainMenuPanel::RegisterFields(Engine::TypeBuilder<MainMenuPanel>& t) {
    t.Field("_playButton", &MainMenuPanel::_playButton)
        .Field("_upgradeButton", &MainMenuPanel::_upgradeButton)
        .Field("_settingsButton", &MainMenuPanel::_settingsButton);
}

BK_REGISTER_TYPE(MainMenuPanel, "MainMenuPanel") { MainMenuPanel::RegisterFields(t); }

// ---- the store --------------------------------------------------------------------------------

void StorePanel::OnStart() {
    if (Engine::Button* b = _backButton.Get()) Attach<&StorePanel::OnBackClick>(b->onClick, this);
}

void StorePanel::OnBackClick() {
    if (auto* menu = dynamic_cast<MainMenuCanvasController*>(CanvasController.Get())) menu->ShowPanel(MainMenuPanelType::Main);
}

void StorePanel::RegisterFields(Engine::TypeBuilder<StorePanel>& t) { t.Field("_backButton", &StorePanel::_backButton); }

BK_REGISTER_TYPE(StorePanel, "StorePanel") { StorePanel::RegisterFields(t); }

BK_REGISTER_TYPE(SettingsPanel, "SettingsPanel") {}

// ---- panel switches -----------------------------------------------------------------------------

void PanelSwitchButton::OnStart() {
    // An authored button wins; otherwise the one on this object is kept in the field. With
    // neither, the switch stays inert.
    if (!_button) _button = gameObject()->Get<Engine::Button>();
    if (Engine::Button* b = _button.Get()) {
        // Removing first keeps the listener single if this runs again; a doubled listener would
        // call ShowPanel twice per click.
        b->onClick.RemoveListener<&PanelSwitchButton::OnClick>(this);
        b->onClick.AddListener<&PanelSwitchButton::OnClick>(this);
    }
}

void PanelSwitchButton::OnClick() {
    // The menu is looked up on each click, not stored, so moving the button under another canvas
    // needs no extra care. A switch whose type was left unset opens Main, the field's default.
    if (MainMenuCanvasController* menu = MenuOf(*gameObject())) menu->ShowPanel(_panelType);
}

void PanelSwitchButton::RegisterFields(Engine::TypeBuilder<PanelSwitchButton>& t) {
    t.Field("_button", &PanelSwitchButton::_button).Field("_panelType", &PanelSwitchButton::_panelType);
}

BK_REGISTER_TYPE(PanelSwitchButton, "PanelSwitchButton") { PanelSwitchButton::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::MainMenuPanels
