/*
 * Registers the growth-factor asset under its content name, binding each factor to a field name, a
 * declared range and a unit text.
 */
#include "game/data/UpgradeMultiplicatorsSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(UpgradeMultiplicatorsSO, "UpgradeMultiplicatorsSO") {
    // The lower bound of 0.001 leaves zero and negative factors outside the declared range.
    // Factors below 1 are valid and shrink their quantity: a cooldown factor of 0.99 gives about
    // 0.904 of the base after ten levels.
    t.Field("unlockPrice", &UpgradeMultiplicatorsSO::unlockPrice, Engine::Range{0.001, 100}, "factor per level")
        .Field("idlePrice", &UpgradeMultiplicatorsSO::idlePrice, Engine::Range{0.001, 100}, "factor per level")
        .Field("activePrice", &UpgradeMultiplicatorsSO::activePrice, Engine::Range{0.001, 100}, "factor per level")
        .Field("damage", &UpgradeMultiplicatorsSO::damage, Engine::Range{0.001, 100}, "factor per level")
        .Field("hitpoints", &UpgradeMultiplicatorsSO::hitpoints, Engine::Range{0.001, 100}, "factor per level")
        .Field("spawnCooldown", &UpgradeMultiplicatorsSO::spawnCooldown, Engine::Range{0.001, 100}, "factor per level")
        .Field("goldDrop", &UpgradeMultiplicatorsSO::goldDrop, Engine::Range{0.001, 100}, "factor per wave")
        .Field("gemDrop", &UpgradeMultiplicatorsSO::gemDrop, Engine::Range{0.001, 100}, "factor per wave")
        .Field("maxLevel", &UpgradeMultiplicatorsSO::maxLevel, Engine::Range{1, 399}, "levels");
}

}  // namespace Corvalis::Scripts::Data
