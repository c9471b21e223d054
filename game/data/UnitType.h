// The kinds of units, and how a placeable entered the battle.
//
// Both are shared by placeables, card records and the saved state. A card's
// CardID equals the UnitType number of its unit, and saved card levels are
// looked up by that number, so the numbers are part of the save format:
// never renumber them. Their content names are registered with the
// Placeable type (game/placeables/Placeable.cpp).
#pragma once

#include <cstdint>

namespace Corvalis::Scripts::Data {

enum class UnitType : int32_t {
    None = 0,
    Warrior = 1,
    Archer = 2,
    Mage = 3,
    Cavalry = 4,
    Castle = 5,
};

enum class DeckType : int32_t {
    None = 0,    // not from a card: castles set up by the match manager
    Idle = 1,    // auto-spawned by a card's timer; a player unit gets the card's idle level
    Active = 2,  // placed by a tap; a player unit gets the card's active level
};

}  // namespace Corvalis::Scripts::Data
