/*
 * Connects card records to authored content by registering their fields under content names, with
 * ranges and units for prices, levels, mana and cooldown.
 */
#include "game/data/CardDataSO.h"

#include "game/data/PlaceableDataSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(CardDataSO, "CardDataSO") {
    // CardID has no range here; DeckData::ProblemWith limits it to 1 through 4. That check also
    // compares the lengths of PlaceablesData and RelativeOffsets, which are registered
    // independently.
    t.Field("CardID", &CardDataSO::CardID)
        .Field("Unlocked", &CardDataSO::Unlocked)
        .Field("CardName", &CardDataSO::CardName)
        .Field("CardImage", &CardDataSO::CardImage)
        .Field("ManaCost", &CardDataSO::ManaCost, Engine::Range{0, 100}, "mana")
        .Field("UnlockPrice", &CardDataSO::UnlockPrice, Engine::Range{0, 1e9}, "gems")
        .Field("UpgradePrice", &CardDataSO::UpgradePrice, Engine::Range{0, 1e9}, "gems")
        .Field("CardActiveLevel", &CardDataSO::CardActiveLevel, Engine::Range{0, 1000}, "levels")
        .Field("SpawnCooldown", &CardDataSO::SpawnCooldown, Engine::Range{0.001, 3600}, "seconds")
        .Field("CardIdleLevel", &CardDataSO::CardIdleLevel, Engine::Range{0, 1000}, "levels")
        .Field("PlaceablesData", &CardDataSO::PlaceablesData)
        .Field("RelativeOffsets", &CardDataSO::RelativeOffsets);
}

}  // namespace Corvalis::Scripts::Data
