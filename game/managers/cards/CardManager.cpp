/*
 * Builds the battle hand from the player's deck and keeps it wired as cards are upgraded and
 * unlocked. Init takes the other managers, copies the deck's record pointers, loads the stored
 * idle levels and then clones one widget per record. Clicks on unlocked cards lead to upgrades,
 * which come back here to play an effect on matching units. Picks and unlocks both work on the
 * widgets made at Init, while the records themselves are shared with the deck.
 */
#include "game/managers/cards/CardManager.h"

#include <string>

#include "engine/content/ContentDatabase.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/ui/UIRect.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Managers {

using Utils::DebugX;

void CardManager::Init() {
    _gameplayManager = GameplayManager::Instance();
    _deckManager = DeckManager::Instance();
    _spawnManager = SpawnManager::Instance();
    // Only the pointers are copied, so the records stay shared. A missing deck manager gives an
    // empty deck, which is reported below, and set-up still continues.
    _idleCards = _deckManager ? _deckManager->GetAllCards() : std::vector<Data::CardDataSO*>{};
    if (_idleCards.empty())
        DebugX::Error(gameObject()->Path() + ": CardManager found no cards in the player's deck; the hand is empty");
    LoadIdleLevels();
    LoadDeck();
}

// Only the upgrade screen's cards read idle levels otherwise; without this the
// first battle after launch would spawn idle units at the records' defaults.
void CardManager::LoadIdleLevels() {
    const UnitStatsManager* stats = UnitStatsManager::Instance();
    if (!stats) return;
    // This writes to the shared record, so everything that reads the same record sees the stored
    // level. Without a stats manager the records keep the levels they have.
    for (Data::CardDataSO* card : _idleCards) card->CardIdleLevel = stats->GetIdleLevel(card->CardID);
}

// The event fires even when CreateCards gave up early, so listeners must cope with an empty hand.
void CardManager::LoadDeck() {
    CreateCards();
    OnCardsReadyToShow.Invoke();
}

void CardManager::CreateCards() {
    if (!activeCardPrefab) {
        DebugX::Error(gameObject()->Path() + ": CardManager: field \"activeCardPrefab\" is not set; the hand is empty");
        return;
    }
    Engine::Transform* parent = CardsPanel ? &CardsPanel->transform() : nullptr;
    if (!parent)
        DebugX::Error(gameObject()->Path() +
                      ": CardManager: field \"CardsPanel\" is not set; the hand's cards stand outside any canvas");
    _cards.reserve(_idleCards.size());
    _activeCards.reserve(_idleCards.size());
    // A pick can never collect more cards than the deck holds, so this one reservation is enough
    // for GetRandomActiveCard.
    _unlockedScratch.reserve(_idleCards.size());
    for (Data::CardDataSO* record : _idleCards) {
        Engine::SceneObject* clone = Engine::World::Current().CloneObject(*activeCardPrefab, parent);
        auto* card = clone->Get<UI::ActiveCard>();
        if (!card) {
            DebugX::Error(activeCardPrefab->path() + ": the hand card template has no ActiveCard; card \"" +
                          record->CardName + "\" is left out of the hand");
            // The clone already exists in the scene at this point, so it is destroyed and not just
            // skipped.
            Engine::World::Current().Destroy(clone);
            continue;
        }
        // The card needs its record before AddSubscriptionsToCard asks whether it is unlocked.
        card->Init(record);
        AddSubscriptionsToCard(card);
        _cards.emplace_back(card);
        _activeCards.emplace_back(card);
    }
}

// A locked card gets no listeners at all, which is why UnlockCard has to call this again once the
// card is open.
void CardManager::AddSubscriptionsToCard(UI::ActiveCard* activeCard) {
    if (!activeCard || !activeCard->IsUnlocked()) return;
    activeCard->OnCardClick.AddListener<&UI::ActiveCard::UpgradeCardActiveLevel>(activeCard);
    activeCard->OnUpgrade.AddListener<&CardManager::OnUpgradeActiveCard>(this);
}

void CardManager::OnUpgradeActiveCard(const Data::CardDataSO* cardDataSo) {
    GameplayManager* match = _gameplayManager.Get();
    if (!match || !cardDataSo) return;
    for (const auto& ref : match->playerUnits) {
        // The cast gives null both for a reference whose object is gone and for a placeable that
        // is not a Unit, so one test below covers both.
        auto* unit = dynamic_cast<Placeables::Unit*>(ref.Get());
        if (unit && unit->ID == cardDataSo->CardID) unit->PlayLevelUpVFX();  // their stats stay as they are
    }
}

// The candidates are gathered afresh on each call, so a card unlocked a moment ago can be picked.
// With 8 cards of which 5 are unlocked, the index is drawn for 5 entries and refers to the scratch
// list, not to _cards. The empty case returns before any index is drawn.
UI::ActiveCard* CardManager::GetRandomActiveCard() {
    _unlockedScratch.clear();
    for (const auto& ref : _cards)
        if (UI::ActiveCard* card = ref.Get(); card && card->IsUnlocked()) _unlockedScratch.push_back(card);
    if (_unlockedScratch.empty()) return nullptr;
    UI::ActiveCard* picked = _unlockedScratch[static_cast<size_t>(
        Utils::CorvalisExtensions::RandomIndex(static_cast<int>(_unlockedScratch.size())))];
    DebugX::Track("Took random available card");
    return picked;
}

void CardManager::UnlockCard(Base::BaseCard* baseCard) {
    const Data::CardDataSO* wanted = baseCard ? baseCard->GetCardDataSO() : nullptr;
    UI::ActiveCard* found = nullptr;
    for (const auto& ref : _cards) {
        UI::ActiveCard* card = ref.Get();
        // Cards are matched by CardID because the caller's card may be a different widget from the
        // one in the hand. A null baseCard, or one without a record, matches nothing and ends in
        // the error below.
        if (card && wanted && card->GetCardDataSO() && card->GetCardDataSO()->CardID == wanted->CardID) {
            found = card;
            break;
        }
    }
    if (!found) {
        DebugX::Error("Card couldn't be found");
        return;
    }
    // Unlocking has to come before the wiring, since AddSubscriptionsToCard returns at once for a
    // locked card.
    found->Unlock();
    found->UnlockGUI();
    AddSubscriptionsToCard(found);
    if (SpawnManager* spawn = _spawnManager.Get()) spawn->AddSpawnRoutine(found->GetCardDataSO());
}

void CardManager::RegisterFields(Engine::TypeBuilder<CardManager>& t) {
    // CreateCards quotes these two field names in its error messages, so a rename has to be made
    // in both places.
    t.Field("activeCardPrefab", &CardManager::activeCardPrefab).Field("CardsPanel", &CardManager::CardsPanel);
}

BK_REGISTER_TYPE(CardManager, "CardManager") { CardManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
