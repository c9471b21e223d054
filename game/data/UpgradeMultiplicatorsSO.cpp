#include "game/data/UpgradeMultiplicatorsSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(UpgradeMultiplicatorsSO, "UpgradeMultiplicatorsSO") {
    t.Field("unlockPrice", &UpgradeMultiplicatorsSO::unlockPrice)
        .Field("idlePrice", &UpgradeMultiplicatorsSO::idlePrice)
        .Field("activePrice", &UpgradeMultiplicatorsSO::activePrice)
        .Field("damage", &UpgradeMultiplicatorsSO::damage)
        .Field("hitpoints", &UpgradeMultiplicatorsSO::hitpoints)
        .Field("spawnCooldown", &UpgradeMultiplicatorsSO::spawnCooldown)
        .Field("goldDrop", &UpgradeMultiplicatorsSO::goldDrop)
        .Field("gemDrop", &UpgradeMultiplicatorsSO::gemDrop)
        .Field("maxLevel", &UpgradeMultiplicatorsSO::maxLevel);
}

}  // namespace Corvalis::Scripts::Data
