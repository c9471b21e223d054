#include "game/data/CardDataSO.h"

#include "game/data/PlaceableDataSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(CardDataSO, "CardDataSO") {
    t.Field("CardID", &CardDataSO::CardID)
        .Field("Unlocked", &CardDataSO::Unlocked)
        .Field("CardName", &CardDataSO::CardName)
        .Field("CardImage", &CardDataSO::CardImage)
        .Field("ManaCost", &CardDataSO::ManaCost)
        .Field("UnlockPrice", &CardDataSO::UnlockPrice)
        .Field("UpgradePrice", &CardDataSO::UpgradePrice)
        .Field("CardActiveLevel", &CardDataSO::CardActiveLevel)
        .Field("SpawnCooldown", &CardDataSO::SpawnCooldown)
        .Field("CardIdleLevel", &CardDataSO::CardIdleLevel)
        .Field("PlaceablesData", &CardDataSO::PlaceablesData)
        .Field("RelativeOffsets", &CardDataSO::RelativeOffsets);
}

}  // namespace Corvalis::Scripts::Data
