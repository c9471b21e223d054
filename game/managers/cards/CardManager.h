// CardManager: the battle hand.
//
// At Init it builds one ActiveCard per card of the player's deck, in deck
// order, under CardsPanel, and announces OnCardsReadyToShow. Locked cards are
// part of the hand and show locked; an unlocked card buys active levels on
// its own click, and each purchase plays the level-up effect on the player's
// units of that card already on the field (their stats stay).
//
// A tap uses a card chosen uniformly among the hand's unlocked cards
// (GetRandomActiveCard), never a locked one. The idle timers read the deck's
// cards through GetIdleCards. A card the upgrade screen unlocks during the
// battle is unlocked in the hand, wired and given its idle timer at once.
//
// Init also reads every deck card's stored idle level onto its record, so
// the idle timers and idle units of the first battle after launch use the
// stored levels and not the records' defaults.
//
// The hand's widgets are scene objects under CardsPanel; the lists hold weak
// references, the records are the deck's shared ones.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"
#include "game/foundations/Fwd.h"

namespace Engine {
class UIRect;
class Template;
template <class T>
class TypeBuilder;
}  // namespace Engine
namespace Corvalis::Scripts::Base {
class BaseCard;
}
namespace Corvalis::Scripts::UI {
class ActiveCard;
}

namespace Corvalis::Scripts::Managers {

class DeckManager;
class GameplayManager;
class SpawnManager;

class CardManager : public Utils::BaseInstance<CardManager> {
public:
    using CardList = std::vector<Engine::Ref<UI::ActiveCard>>;

    // ---- authored ----
    Engine::Template* activeCardPrefab = nullptr;   // the hand card; carries an ActiveCard
    Engine::Ref<Engine::UIRect> CardsPanel;  // parent of the hand's cards

    Utils::CustomAction<> OnCardsReadyToShow;  // the hand is built

    // Takes the managers, copies the player's deck and builds the hand (the
    // match manager's delayed set-up, before the input, spawn and CPU managers).
    void Init();
    // Builds the hand and announces it.
    void LoadDeck();
    // Wires an unlocked hand card's click to its upgrade and its upgrade to the level-up effect.
    void AddSubscriptionsToCard(UI::ActiveCard* activeCard);
    // Level-up effect on the player's units of that card.
    void OnUpgradeActiveCard(const Data::CardDataSO* cardDataSo);
    // A uniform pick among the unlocked hand cards; nullptr when none is unlocked.
    [[nodiscard]] UI::ActiveCard* GetRandomActiveCard();
    // The player's deck, in deck order.
    [[nodiscard]] const std::vector<Data::CardDataSO*>& GetIdleCards() const noexcept { return _idleCards; }
    [[nodiscard]] const CardList& GetActiveCards() const noexcept { return _activeCards; }
    [[nodiscard]] const CardList& Cards() const noexcept { return _cards; }
    // Unlocks the hand card of `baseCard`'s record, wires it and starts its idle timer.
    void UnlockCard(Base::BaseCard* baseCard);

    static void RegisterFields(Engine::TypeBuilder<CardManager>& t);

private:
    void CreateCards();
    void LoadIdleLevels();

    // ---- taken in Init ----
    Engine::Ref<GameplayManager> _gameplayManager;
    Engine::Ref<DeckManager> _deckManager;
    Engine::Ref<SpawnManager> _spawnManager;

    // ---- live ----
    CardList _cards;                                // the hand, in deck order
    std::vector<Data::CardDataSO*> _idleCards;      // the player's deck (shared records)
    CardList _activeCards;                          // the same cards as _cards
    std::vector<UI::ActiveCard*> _unlockedScratch;  // reused by each pick, so a tap allocates nothing
};

}  // namespace Corvalis::Scripts::Managers
