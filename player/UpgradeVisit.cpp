/*
 * Drives one trip to the upgrade screen through scripted presses, spending gems on at most one
 * unlock and one idle level. Start opens the trip when some card is affordable; Continue then
 * advances it by at most one press a call, reading the screen anew each time to learn where it
 * stands. StepPurchase picks the card and button, Close presses the way back, and End clears the
 * state and sets the earliest next visit. ReturnToBattle acts only between visits.
 */
#include "player/UpgradeVisit.h"

#include <cstdint>
#include <limits>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "game/cards/IdleCard.h"
#include "game/data/CardDataSO.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/ui/CanvasSwitchPanel.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/debug/DebugPanel.h"
#include "game/ui/upgrade/UpgradePanel.h"
#include "player/ScreenPoints.h"

namespace Player {

namespace {

using namespace Corvalis::Scripts;
using CanvasType = UI::GameplayPanels::CanvasType;

constexpr int kMaxPresses = 10;  // per visit: a screen that does not answer is left

// What the screen asks for a card: its unlock while locked, else its next idle level.
int64_t PriceOf(const Data::CardDataSO& card, const Managers::UnitStatsManager& stats) {
    return card.Unlocked ? stats.CalculateIdlePrice(card.UpgradePrice, card.CardIdleLevel)
                         : stats.CalculateUnlockPrice(card.UnlockPrice, card.CardIdleLevel);
}

// Presses a shown, interactable control; false when it is not there to press.
bool PressIfShown(const Engine::Component* control) {
    // Controls other than buttons, such as a card, skip the interactable test and need only be
    // active with a rect. True means a tap was handed to the input, not that the control reacted.
    if (!control || !control->gameObject()->activeInTree()) return false;
    if (const auto* button = dynamic_cast<const Engine::Button*>(control); button && !button->IsInteractable())
        return false;
    const auto* rect = control->gameObject()->Get<Engine::UIRect>();
    if (!rect) return false;
    Engine::InputSystem::Get().Tap(ScreenCentreOf(*rect));
    return true;
}

UI::GlobalCanvasController* Canvases() { return UI::GlobalCanvasController::Instance(); }

UI::SharedPanels::CanvasSwitchPanel* Tabs() {
    UI::GlobalCanvasController* canvases = Canvases();
    return canvases ? canvases->CanvasSwitchPanel() : nullptr;
}

}  // namespace

bool UpgradeVisit::Start() {
    if (_phase != Phase::None || Engine::Time::time() < _nextVisitAt) return false;
    const Managers::GameplayManager* match = Managers::GameplayManager::Instance();
    const Managers::DeckManager* deck = Managers::DeckManager::Instance();
    const Managers::PlayerStatsManager* wallet = Managers::PlayerStatsManager::Instance();
    const Managers::UnitStatsManager* stats = Managers::UnitStatsManager::Instance();
    const UI::GlobalCanvasController* canvases = Canvases();
    UI::SharedPanels::CanvasSwitchPanel* tabs = Tabs();
    // The tutorial leads its own way to this screen.
    if (!match || !match->IsTutorialPassed() || !deck || !wallet || !stats || !canvases || !tabs) return false;
    if (canvases->GetCurrentCanvas() != CanvasType::Gameplay) return false;
    // Without a card the gems cover, the trip would buy nothing, so the screen is not opened.
    bool affordable = false;
    for (const Data::CardDataSO* card : deck->GetAllCards())
        if (card && PriceOf(*card, *stats) <= wallet->Gems()) affordable = true;
    if (!affordable || !PressIfShown(tabs->UpgradeButton())) return false;
    _phase = Phase::Opening;
    _presses = 1;
    return true;
}

bool UpgradeVisit::Continue() {
    if (_phase == Phase::None) return false;
    const UI::GlobalCanvasController* canvases = Canvases();
    if (!canvases) {
        End();
        return false;
    }
    // Every call counts here, whether it presses or not. Start leaves 1, so calls reaching 2 to 10
    // work through the phases, and 11 goes straight to Close whatever the phase.
    if (++_presses > kMaxPresses) return Close();
    const bool onScreen = canvases->GetCurrentCanvas() == CanvasType::Upgrade;
    switch (_phase) {
        case Phase::Opening:
            if (!onScreen) {
                UI::SharedPanels::CanvasSwitchPanel* tabs = Tabs();
                // The opening press is repeated on later calls until the canvas has changed; if
                // the tab cannot be pressed, the visit is given up.
                if (tabs && PressIfShown(tabs->UpgradeButton())) return true;
                End();
                return false;
            }
            _phase = Phase::Unlocking;
            [[fallthrough]];
        case Phase::Unlocking:
            // StepPurchase moves _phase itself once it has pressed a buy button. A false return
            // pressed nothing, so the same call tries the next phase. Off the upgrade screen both
            // purchases are skipped and Close ends the visit.
            if (onScreen && StepPurchase(true)) return true;
            _phase = Phase::Upgrading;
            [[fallthrough]];
        case Phase::Upgrading:
            if (onScreen && StepPurchase(false)) return true;
            _phase = Phase::Closing;
            [[fallthrough]];
        case Phase::Closing:
            return Close();
        case Phase::None:
            break;
    }
    return false;
}

bool UpgradeVisit::StepPurchase(bool unlock) {
    const Engine::World& world = Engine::World::Current();
    const auto* panel = world.FindFirst<UI::Upgrade::UpgradePanel>();
    const Managers::PlayerStatsManager* wallet = Managers::PlayerStatsManager::Instance();
    const Managers::UnitStatsManager* stats = Managers::UnitStatsManager::Instance();
    if (!panel || !wallet || !stats) return false;
    // The cheapest card of the kind wanted that the gems cover.
    const Card::IdleCard* target = nullptr;
    int64_t cheapest = std::numeric_limits<int64_t>::max();
    for (const auto& ref : panel->IdleCards()) {
        const Card::IdleCard* card = ref.Get();
        const Data::CardDataSO* record = card ? card->GetCardDataSO() : nullptr;
        if (!record || card->IsUnlocked() == unlock) continue;
        const int64_t price = PriceOf(*record, *stats);
        // Strictly less keeps the first of equal prices: with 100 gems and prices 120, 80, 80, the
        // second card is taken.
        if (price <= wallet->Gems() && price < cheapest) {
            target = card;
            cheapest = price;
        }
    }
    if (!target) return false;
    // Focusing takes a call of its own and leaves _phase alone; the next call searches again and
    // presses the buy button if its pick has focus.
    if (!target->IsFocused()) return PressIfShown(target);
    if (!PressIfShown(unlock ? panel->UnlockButton() : panel->UpgradeButton())) return false;
    _phase = unlock ? Phase::Upgrading : Phase::Closing;
    return true;
}

bool UpgradeVisit::Close() {
    const UI::GlobalCanvasController* canvases = Canvases();
    UI::SharedPanels::CanvasSwitchPanel* tabs = Tabs();
    // Setting the phase first keeps later calls on the way out. While the screen stays up the
    // press is repeated, even with _presses at 11, 12 and 13; 14 ends the visit.
    _phase = Phase::Closing;
    // Past its presses the visit ends; ReturnToBattle keeps pressing until the screen is gone.
    if (!canvases || canvases->GetCurrentCanvas() != CanvasType::Upgrade || !tabs || _presses > kMaxPresses + 3 ||
        !PressIfShown(tabs->GameplayButton())) {
        End();
        return false;
    }
    return true;
}

bool UpgradeVisit::ReturnToBattle() {
    // During a visit Continue has the pointer, and pressing the battle tab here would cut the
    // visit short.
    if (_phase != Phase::None) return false;
    const UI::GlobalCanvasController* canvases = Canvases();
    if (!canvases || !Managers::GameplayManager::Instance()) return false;
    switch (canvases->GetCurrentCanvas()) {
        case CanvasType::Upgrade: {
            UI::SharedPanels::CanvasSwitchPanel* tabs = Tabs();
            return tabs && PressIfShown(tabs->GameplayButton());
        }
        case CanvasType::Debug: {
            const auto* debug = Engine::World::Current().FindFirst<UI::DebugUI::DebugPanel>();
            return debug && PressIfShown(debug->CloseButton());
        }
        default:
            return false;
    }
}

void UpgradeVisit::End() {
    _phase = Phase::None;
    _presses = 0;
    // Set on every ending, completed or given up, so a failed visit also waits before Start tries
    // again.
    _nextVisitAt = Engine::Time::time() + kSecondsBetweenVisits;
}

}  // namespace Player
