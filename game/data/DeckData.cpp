/*
 * Keeps a deck's cards in order and checks single records for mistakes. A delivery replaces the
 * list, marks the deck loaded and sorts it. ProblemWith is a separate static check that returns
 * the first problem found, and CardsRetrieved does not call it.
 */
#include "game/data/DeckData.h"

#include <algorithm>

#include "game/data/CardDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/data/UnitType.h"

namespace Corvalis::Scripts::Data {

void DeckData::CardsRetrieved(const std::vector<CardDataSO*>& cardDataDownloaded) {
    _cardsData.assign(cardDataDownloaded.begin(), cardDataDownloaded.end());
    // Set even for an empty delivery, which tells a loaded deck without cards from one still
    // waiting.
    _loaded = true;
    SortByID();
}

void DeckData::SortByID() {
    // The comparison dereferences both pointers, so the list must hold no null record.
    std::stable_sort(_cardsData.begin(), _cardsData.end(),
                     [](const CardDataSO* a, const CardDataSO* b) { return a->CardID < b->CardID; });
}

std::vector<CardDataSO*> DeckData::GetAllCardsFromDeck() const { return _cardsData; }

std::string DeckData::ProblemWith(const CardDataSO& card) {
    using Data::UnitType;
    // Emptiness and null entries are ruled out first because the last check reads through element
    // 0.
    if (card.PlaceablesData.empty()) return "field \"PlaceablesData\": a card makes at least one placeable";
    for (size_t i = 0; i < card.PlaceablesData.size(); ++i)
        if (!card.PlaceablesData[i]) return "field \"PlaceablesData\": element " + std::to_string(i) + " is not set";
    // Spare offsets pass: 3 for 2 placeables is accepted, 1 for 2 is reported.
    if (card.RelativeOffsets.size() < card.PlaceablesData.size())
        return "field \"RelativeOffsets\": " + std::to_string(card.RelativeOffsets.size()) + " offsets for " +
               std::to_string(card.PlaceablesData.size()) + " placeables; give one offset per placeable";
    // Written as a negation so that NaN is rejected too.
    if (!(card.SpawnCooldown > 0)) return "field \"SpawnCooldown\": must be greater than 0 seconds";
    if (card.CardID < static_cast<int>(UnitType::Warrior) || card.CardID > static_cast<int>(UnitType::Cavalry))
        return "field \"CardID\": " + std::to_string(card.CardID) + " is not a unit type of a card (1 to 4)";
    // Only the first placeable counts: a card with ID 2 whose first unit type is 3 is reported.
    const int firstType = static_cast<int>(card.PlaceablesData[0]->unitType);
    if (firstType != card.CardID)
        return "field \"CardID\": " + std::to_string(card.CardID) + " differs from the unit type " +
               std::to_string(firstType) + " of its first placeable; saved levels and unlocks would disagree";
    return {};
}

BK_REGISTER_TYPE(DeckData, "DeckData") { t.Field("labelsToInclude", &DeckData::labelsToInclude); }

}  // namespace Corvalis::Scripts::Data
