/*
 * Turns a click on one of three tabs into a canvas switch and keeps the focus marker under the
 * chosen tab. Init, run on each show, takes the global canvas controller and attaches the click
 * handlers, which all lead into Switch. Switch moves the marker through SetFocus only after the
 * controller has accepted the canvas. At start the marker goes to the battle tab without a switch,
 * and OnDestroy detaches what Init attached.
 */
#include "game/ui/CanvasSwitchPanel.h"

#include "engine/core/Fields.h"
#include "engine/ui/UITweens.h"
#include "game/ui/GlobalCanvasController.h"

namespace Corvalis::Scripts::UI::SharedPanels {

using GameplayPanels::CanvasType;

void CanvasSwitchPanel::Init() {
    // Without a controller the tabs are still attached, but Switch then returns early, so a click
    // moves neither canvas nor marker.
    _globalCanvasController = GlobalCanvasController::Instance();
    if (Engine::Button* b = _shopButton.Get()) Attach<&CanvasSwitchPanel::ShopButtonClick>(b->onClick, this);
    if (Engine::Button* b = _gameplayButton.Get()) Attach<&CanvasSwitchPanel::GameplayButtonClick>(b->onClick, this);
    if (Engine::Button* b = _upgradeButton.Get()) Attach<&CanvasSwitchPanel::UpgradeButtonClick>(b->onClick, this);
}

void CanvasSwitchPanel::OnStart() { StartRoutine(FocusBattleTabNextFrame()); }

Engine::Routine CanvasSwitchPanel::FocusBattleTabNextFrame() {
    co_await Engine::NextFrame();  // the tabs have had their layout by then
    if (Engine::Button* tab = _gameplayButton.Get()) SetFocus(tab->Get<Engine::UIRect>(), false);
}

void CanvasSwitchPanel::OnDestroy() {
    if (Engine::Button* b = _shopButton.Get()) b->onClick.RemoveListener<&CanvasSwitchPanel::ShopButtonClick>(this);
    if (Engine::Button* b = _gameplayButton.Get()) b->onClick.RemoveListener<&CanvasSwitchPanel::GameplayButtonClick>(this);
    if (Engine::Button* b = _upgradeButton.Get()) b->onClick.RemoveListener<&CanvasSwitchPanel::UpgradeButtonClick>(this);
}

void CanvasSwitchPanel::ShopButtonClick() { Switch(static_cast<int>(CanvasType::Shop), _shopButton.Get()); }
void CanvasSwitchPanel::GameplayButtonClick() { Switch(static_cast<int>(CanvasType::Gameplay), _gameplayButton.Get()); }
void CanvasSwitchPanel::UpgradeButtonClick() { Switch(static_cast<int>(CanvasType::Upgrade), _upgradeButton.Get()); }

void CanvasSwitchPanel::Switch(int canvasType, Engine::Button* tab) {
    GlobalCanvasController* canvases = _globalCanvasController.Get();
    // The canvas is asked for first: when ShowCanvas returns false the marker stays under the old
    // tab, so the two do not drift apart.
    if (!canvases || !canvases->ShowCanvas(static_cast<CanvasType>(canvasType))) return;
    if (tab) SetFocus(tab->Get<Engine::UIRect>(), false);
}

void CanvasSwitchPanel::SetFocus(Engine::UIRect* target, bool instant) {
    Engine::UIRect* focus = _focus.Get();
    if (!focus || !target) return;
    focus->SetSizeKeepingAnchors(Engine::RectAxis::Horizontal, target->size().x);
    // The width above changes at once; only the x slides. Both positions are local, so the marker
    // meets the tab only if their parents share the same space.
    Engine::Tweens::LocalMoveX(focus->transform(), target->transform().localPosition.x, instant ? 0 : _switchTime);
}

void CanvasSwitchPanel::RegisterFields(Engine::TypeBuilder<CanvasSwitchPanel>& t) {
    t.Field("_shopButton", &CanvasSwitchPanel::_shopButton)
        .Field("_gameplayButton", &CanvasSwitchPanel::_gameplayButton)
        .Field("_upgradeButton", &CanvasSwitchPanel::_upgradeButton)
        .Field("_focus", &CanvasSwitchPanel::_focus)
        .Field("_switchTime", &CanvasSwitchPanel::_switchTime, Engine::Range{0, 10}, "seconds");
}

BK_REGISTER_TYPE(CanvasSwitchPanel, "CanvasSwitchPanel") { CanvasSwitchPanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::SharedPanels
