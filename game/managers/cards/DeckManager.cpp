/*
 * Starts the deck's load at creation and turns the loader's completion into a flag that others
 * poll. LoadDeck puts a DeckLoader on this object, the loader calls DeckLoaded when the deck is
 * filled, and GetAllCards reads the cards from the deck asset on each call.
 */
#include "game/managers/cards/DeckManager.h"

#include "engine/core/Log.h"
#include "game/data/DeckData.h"
#include "game/managers/cards/DeckLoader.h"

namespace Corvalis::Scripts::Managers {

void DeckManager::OnInstanceCreated() { LoadDeck(); }

void DeckManager::LoadDeck() {
    _isDeckLoaded = false;
    if (!_deckData) {
        Engine::Log::Error("DeckManager on \"" + gameObject()->name +
                           "\": field \"_deckData\" is not set; the player's deck cannot load");
        return;
    }
    auto* loader = gameObject()->AddComponent<DeckLoader>();
    // Subscribed before the load starts, so the single raise cannot be missed.
    loader->OnDeckLoaded.AddListener<&DeckManager::DeckLoaded>(this);
    loader->LoadDeck(_deckData);
}

void DeckManager::DeckLoaded() {
    _isDeckLoaded = true;
    if (Utils::DebugX::Heard()) Utils::DebugX::Event("Player's deck loaded");
}

std::vector<Data::CardDataSO*> DeckManager::GetAllCards() const {
    return _deckData ? _deckData->GetAllCardsFromDeck() : std::vector<Data::CardDataSO*>{};
}

void DeckManager::RegisterFields(Engine::TypeBuilder<DeckManager>& t) { t.Field("_deckData", &DeckManager::_deckData); }

BK_REGISTER_TYPE(DeckManager, "DeckManager") { DeckManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
