#include "game/ui/BaseUIPanel.h"

#include <algorithm>

#include "game/ui/GlobalCanvasController.h"

namespace Corvalis::Scripts::UI {

void BaseCanvasController::ShowInstant() { gameObject()->SetActiveFlag(true); }

void BaseCanvasController::HideInstant() { gameObject()->SetActiveFlag(false); }

void BaseUIPanel::OnCreate() { CanvasController = gameObject()->GetInParent<BaseCanvasController>(); }

void BaseUIPanel::ShowInstant() {
    gameObject()->SetActiveFlag(true);
    Init();
}

void BaseUIPanel::HideInstant() { gameObject()->SetActiveFlag(false); }

void BaseUIPanel::ShowDelayed(float delay) {
    delay = std::max(delay, 0.0f);
    if (delay == 0) {
        ShowInstant();
        return;
    }
    // The wait runs on an object that stays active for the whole scene: the
    // panel itself is hidden, and its canvas may be switched away meanwhile.
    Engine::Component* host = GlobalCanvasController::Instance();
    if (!host) host = CanvasController.Get();
    if (!host) host = this;
    host->StartRoutine(ShowAfter(this, delay));
}

Engine::Routine BaseUIPanel::ShowAfter(Engine::Ref<BaseUIPanel> panel, float delay) {
    co_await Engine::WaitSeconds(delay);
    if (BaseUIPanel* p = panel.Get()) p->ShowInstant();
}

}  // namespace Corvalis::Scripts::UI
