/*
 * Plays one card through the match manager on a schedule held entirely in one coroutine. OnStart
 * launches it only when a card is set; it then waits, checks the match, uses the card and waits
 * again until the count is used up or the match is over.
 */
#include "game/scaffolding/CardUseTimer.h"

#include "engine/core/Fields.h"
#include "engine/core/Random.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"

namespace Corvalis::Scripts::Scaffolding {

using Managers::GameplayManager;

void CardUseTimer::OnStart() {
    if (!card) {
        Utils::DebugX::Error(gameObject()->Path() + ": CardUseTimer has no card to use");
        return;
    }
    StartRoutine(Run());
}

Engine::Routine CardUseTimer::Run() {
    co_await Engine::WaitSeconds(firstDelay);
    while (count <= 0 || _uses < count) {
        // Fetched anew each turn, because the manager may have gone during the wait.
        GameplayManager* manager = GameplayManager::Instance();
        if (!manager || manager->GameOver()) co_return;
        // A turn skipped in a wave break is not counted: with count 3 and one skipped turn, the
        // loop takes four turns and still makes three uses.
        if (!manager->HasWaveCompleted()) {
            Engine::Vector3 at = transform().position();
            if (spread > 0) at.x += Engine::Random::Range(-spread, spread);
            manager->UseCard(card, at, faction, deckType);
            ++_uses;
        }
        // Without this exit a zero interval would use the card over and over with no real wait
        // between.
        if (interval <= 0) co_return;
        co_await Engine::WaitSeconds(interval);
    }
}

BK_REGISTER_TYPE(CardUseTimer, "CardUseTimer") {
    t.Field("card", &CardUseTimer::card)
        .Field("faction", &CardUseTimer::faction)
        .Field("deckType", &CardUseTimer::deckType)
        .Field("firstDelay", &CardUseTimer::firstDelay, Engine::Range{0, 3600}, "seconds")
        .Field("interval", &CardUseTimer::interval, Engine::Range{-3600, 3600}, "seconds")
        .Field("count", &CardUseTimer::count, Engine::Range{-1e6, 1e6}, "uses")
        .Field("spread", &CardUseTimer::spread, Engine::Range{0, 1000}, "world units");
}

}  // namespace Corvalis::Scripts::Scaffolding
