// DeckLoader: fills one deck from the asset loader, then removes itself.
//
// Whoever wants a deck adds a loader to its own object, listens to
// OnDeckLoaded and calls LoadDeck. The loader asks for every CardDataSO that
// carries the deck's first label; the request runs in the loader's
// background and completes on the main thread. On completion the records
// that are fit for a deck go to DeckData::CardsRetrieved (a record that is
// not — no placeables, a missing offset, an ID that is not its unit's type —
// is reported naming its file and field, and left out), OnDeckLoaded is
// raised once, and the loader component is destroyed (its object stays).
//
// A failed load (unknown label, unreadable record) is reported with the
// loader's own message; the deck then stays empty and OnDeckLoaded is never
// raised, so whoever waits on it keeps waiting rather than playing with no cards.
#pragma once

#include <vector>

#include "engine/core/SceneObject.h"
#include "game/foundations/CustomAction.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts {

class DeckLoader final : public Engine::Behaviour<DeckLoader> {
public:
    Data::DeckData* targetDeck = nullptr;  // the deck being loaded (a shared asset, not owned)
    Utils::ListenerList<> OnDeckLoaded;    // raised once, when the deck is filled

    // Starts loading `deckToLoad`; a deck with no label is reported and not loaded.
    void LoadDeck(Data::DeckData* deckToLoad);

private:
    void OnResourcesRetrieved(const std::vector<Data::CardDataSO*>& cards);
};

}  // namespace Corvalis::Scripts
