// DeckData: a deck is every card record that carries the deck's label.
//
// Only the first of `labelsToInclude` counts. A DeckLoader fills the deck
// once, from the asset loader, and the cards are kept in ascending CardID
// order (a stable sort: records with equal IDs keep the loader's order), so
// the hand and the upgrade screen show warrior, archer, mage, cavalry. Until
// then the deck is empty. The records are the shared ones: what the battle
// writes on them (levels, unlock flags) is seen by every holder.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::Data {

class CardDataSO;

class DeckData final : public Engine::DataAsset {
public:
    std::vector<std::string> labelsToInclude;  // authored, not empty: asset labels; the first names the deck

    // Replaces the cards with `cardDataDownloaded` (in its order), then sorts them.
    void CardsRetrieved(const std::vector<CardDataSO*>& cardDataDownloaded);
    // Ascending CardID; equal IDs keep their relative order.
    void SortByID();
    // A fresh list in deck order; empty while the deck is not loaded.
    [[nodiscard]] std::vector<CardDataSO*> GetAllCardsFromDeck() const;

    [[nodiscard]] bool IsLoaded() const noexcept { return _loaded; }
    // The label the deck is made of, or "" when none is authored.
    [[nodiscard]] std::string Label() const {
        return labelsToInclude.empty() ? std::string() : labelsToInclude.front();
    }

    // What is wrong with a card record for a deck ("" when nothing): at least
    // one placeable, an offset for each, a positive cooldown, an ID 1–4 that
    // matches its first placeable's unit type. Names the field.
    [[nodiscard]] static std::string ProblemWith(const CardDataSO& card);

private:
    std::vector<CardDataSO*> _cardsData;  // loaded cards in CardID order (shared records, not owned)
    bool _loaded = false;
};

}  // namespace Corvalis::Scripts::Data
