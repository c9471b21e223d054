// The kinds a placeable and its data record share: what it is, which side it
// fights for, what it may attack and how.
//
// They live with the data records so that a record names them without
// reaching into the placeables; Placeable and ThinkingPlaceable give them
// their usual names (Placeable::Faction, ThinkingPlaceable::AttackType).
// The numbers are stored in content and saved state: never renumber them.
// Their content names are registered with the Placeable and ThinkingPlaceable
// types (game/placeables/).
#pragma once

#include <cstdint>

namespace Corvalis::Scripts::Data {

enum class PlaceableType : int32_t {
    Unit = 0,      // kept in its side's unit list
    Obstacle = 1,  // not a thinking placeable; kept in no list
    Building = 2,  // kept in its side's building list
    Spell = 3,     // reserved; the match manager gives it no activation
    Castle = 4,    // a side's castle: a building whose fall ends the match
};

// What a thinking placeable may attack.
enum class PlaceableTarget : int32_t {
    OnlyBuildings = 0,  // the enemy side's buildings and castle
    Both = 1,           // every enemy thinking placeable
    None = 2,           // nothing: it never looks for a target
};

enum class Faction : int32_t {
    Player = 0,    // scene tag "Player"
    Opponent = 1,  // scene tag "Opponent"
    None = 2,      // neither side (obstacles)
};

// Authored and carried in the data; no behaviour reads it (the attack
// animation's event decides between a blow and a shot).
enum class AttackType : int32_t { Melee = 0, Ranged = 1 };

}  // namespace Corvalis::Scripts::Data
