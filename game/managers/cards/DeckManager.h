// DeckManager: the player's deck, loaded once for the run.
//
// A singleton that survives scene changes. At creation it adds a DeckLoader
// to its own object and loads `_deckData`; the boot sequence polls
// IsDeckLoaded before it opens the first scene. Everything that shows or
// uses the player's cards (the hand, the idle spawn timers, the upgrade
// screen, the opponent's timers) reads them through GetAllCards, which is
// empty until the load completes.
#pragma once

#include <vector>

#include "engine/core/Fwd.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts::Managers {

class DeckManager final : public Utils::BaseInstanceDontDestroy<DeckManager> {
public:
    [[nodiscard]] Data::DeckData* DeckData() const noexcept { return _deckData; }
    // True once the player's deck has been filled.
    [[nodiscard]] bool IsDeckLoaded() const noexcept { return _isDeckLoaded; }

    // A fresh list of the player's cards in CardID order (empty until loaded).
    [[nodiscard]] std::vector<Data::CardDataSO*> GetAllCards() const;

    // Starts the load of the player's deck (done once, at creation).
    void LoadDeck();
    // The loader's completion.
    void DeckLoaded();

    static void RegisterFields(Engine::TypeBuilder<DeckManager>& t);

protected:
    void OnInstanceCreated() override;

private:
    friend struct DeckManagerAuthoring;

    Data::DeckData* _deckData = nullptr;  // authored: the player's deck
    bool _isDeckLoaded = false;
};

}  // namespace Corvalis::Scripts::Managers
