/*
 * Restarts the cooldown fill on hand cards whenever the spawn manager announces an idle wait.
 * OnStart looks up the card manager and subscribes; after that all work happens in the listener,
 * which does nothing if the card manager is gone.
 */
#include "game/scaffolding/HandCooldownFills.h"

#include "engine/core/Fields.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/DebugX.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/spawning/SpawnManager.h"

namespace Corvalis::Scripts::Scaffolding {

// Before the match manager's set-up starts the timers, so the first wait is heard too.
void HandCooldownFills::OnStart() {
    _cards = Managers::CardManager::Instance();
    if (Managers::SpawnManager* spawn = Managers::SpawnManager::Instance())
        spawn->OnCardIdleSpawnInitialized.AddListener<&HandCooldownFills::OnWaitBegins>(this);
    else
        Utils::DebugX::Error(gameObject()->Path() + ": HandCooldownFills found no SpawnManager; the fills stand still");
}

void HandCooldownFills::OnWaitBegins(const Data::CardDataSO* card) {
    const Managers::CardManager* cards = _cards.Get();
    if (!cards || !card) return;
    // Cards are matched by CardID rather than by data object, and the loop does not stop at the
    // first match, so two copies in the hand both restart, with the announced card's
    // SpawnCooldown.
    for (const auto& ref : cards->Cards())
        if (UI::ActiveCard* hand = ref.Get();
            hand && hand->GetCardDataSO() && hand->GetCardDataSO()->CardID == card->CardID)
            hand->StartCooldownTimer(card->SpawnCooldown);
}

BK_REGISTER_TYPE(HandCooldownFills, "HandCooldownFills") {}

}  // namespace Corvalis::Scripts::Scaffolding
