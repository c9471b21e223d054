/*
 * Holds what card widgets have in common: binding to a record, the lock and highlight looks, and
 * click events. Init takes the managers, sets pictures, then derives the look from the record's
 * Unlocked flag. That flag lives on the shared record, while isUnlocked is a copy kept by this
 * widget. Looks are alpha changes on canvas groups, separate from the flags, so a caller that
 * changes one must also see to the other.
 */
#include "game/cards/BaseCard.h"

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/DebugX.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"

namespace Corvalis::Scripts::Base {

namespace {
constexpr double kRapidFocusSeconds = 0.1;

// Skips a group whose reference yields nothing, so a widget can lack that part.
void SetAlpha(const Engine::Ref<Engine::CanvasGroup>& group, float alpha) {
    if (Engine::CanvasGroup* g = group.Get()) g->alpha = alpha;
}
}  // namespace

void BaseCard::OnPointerClick(const Engine::PointerEventData&) {
    // An unbound card raises only the plain event, because it has no CardID to report.
    if (CardDataSO) OnCardClickInt.Invoke(CardDataSO->CardID);
    OnCardClick.Invoke();
}

void BaseCard::Init(Data::CardDataSO* dataSO) {
    // Taken before the null check, so even a failed binding leaves the managers set.
    playerStatsManager = Managers::PlayerStatsManager::Instance();
    unitStatsManager = Managers::UnitStatsManager::Instance();
    CardDataSO = dataSO;
    if (!dataSO) {
        Utils::DebugX::Error(gameObject()->Path() + ": a card widget was bound to no card record");
        return;
    }
    if (Engine::Image* image = mainImage.Get()) image->sprite = dataSO->CardImage;
    if (Engine::Image* cooldown = mainImageCooldown.Get()) {
        // Reads the sprite assigned just above, so the two pictures match; the fill starts at 0,
        // showing no cooldown.
        if (const Engine::Image* image = mainImage.Get()) cooldown->sprite = image->sprite;
        cooldown->fillAmount = 0;
    }
    Unfocus();
    // The warrior card has no stored flag and keeps its authored one; asking
    // for it would report an error in every battle where nothing is wrong.
    if (const Managers::UnitStatsManager* stats = unitStatsManager.Get(); stats && stats->HasStoredUnlockState(dataSO))
        stats->GetCardUnlockState(dataSO);
    // Copied only after the stats manager has had its chance to refresh the record.
    isUnlocked = dataSO->Unlocked;
    UnlockGUI();
    if (!isUnlocked) LockGUI();
}

void BaseCard::LockGUI() {
    SetAlpha(mainImageHolderGroup, 1);
    SetAlpha(lockedImageHolderGroup, 1);
}

void BaseCard::UnlockGUI() {
    SetAlpha(mainImageHolderGroup, 1);
    SetAlpha(lockedImageHolderGroup, 0);
}

// Changes flags only; the overlay appears when LockGUI is called.
void BaseCard::Lock() {
    isUnlocked = false;
    if (CardDataSO) CardDataSO->Unlocked = false;
}

void BaseCard::Unlock() {
    isUnlocked = true;
    // An unbound card sets just its own copy, and IsUnlocked still returns false.
    if (!CardDataSO) return;
    CardDataSO->Unlocked = true;
    if (const Managers::UnitStatsManager* stats = unitStatsManager.Get()) stats->SaveCardUnlockState(CardDataSO);
}

void BaseCard::Focus() {
    isFocused = true;
    SetAlpha(focusHolderGroup, 1);
}

void BaseCard::Unfocus() {
    isFocused = false;
    SetAlpha(focusHolderGroup, 0);
}

void BaseCard::RapidFocus() { StartRoutine(OnRapidFocusRoutine()); }

// Ends unfocused even if the card was already highlighted before the flash.
Engine::Routine BaseCard::OnRapidFocusRoutine() {
    Focus();
    co_await Engine::WaitSeconds(kRapidFocusSeconds);
    Unfocus();
}

void BaseCard::SetLevelText(const std::string& text) {
    if (Engine::Text* label = _levelText.Get()) label->text = text;
}

bool BaseCard::IsUnlocked() const { return CardDataSO && CardDataSO->Unlocked; }

}  // namespace Corvalis::Scripts::Base
