// CardDataSO: a card record — what one use of a card puts on the field.
//
// One placeable per entry of `PlaceablesData`, each at the use position plus
// the offset of the same index in `RelativeOffsets`. Records are shared by the
// deck, the hand, the upgrade screen and the opponent; `Unlocked` and the two
// levels are written on them at run time (the saved state is the lasting
// copy). A record's CardID equals the UnitType number of its unit.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

namespace Corvalis::Scripts::Data {

class PlaceableDataSO;

class CardDataSO final : public Engine::DataAsset {
public:
    int CardID = 0;                 // the card's identity: the UnitType number of its unit
    bool Unlocked = true;           // the player may use it; rewritten from the saved state
    std::string CardName;           // display name
    std::string CardImage;          // picture (sprite name) on every card widget
    int ManaCost = 1;               // not consulted: a tap always costs one mana
    int UnlockPrice = 300;          // gems, base price of unlocking
    int UpgradePrice = 150;         // base price of one level
    int CardActiveLevel = 1;        // set at run time from the saved state
    float SpawnCooldown = 9.5f;     // seconds, > 0: auto-spawn interval
    int CardIdleLevel = 1;          // set at run time from the saved state
    std::vector<PlaceableDataSO*> PlaceablesData;  // at least one entry
    std::vector<Engine::Vector3> RelativeOffsets;  // one per entry of PlaceablesData, world units
};

}  // namespace Corvalis::Scripts::Data
