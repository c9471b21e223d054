#include "game/data/PlaceableDataSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(PlaceableDataSO, "PlaceableDataSO") {
    t.Field("pType", &PlaceableDataSO::pType)
        .Field("unitType", &PlaceableDataSO::unitType)
        .Field("associatedPrefab", &PlaceableDataSO::associatedPrefab)
        .Field("alternatePrefab", &PlaceableDataSO::alternatePrefab)
        .Field("spellPrefab", &PlaceableDataSO::spellPrefab)
        .Field("attackType", &PlaceableDataSO::attackType)
        .Field("targetType", &PlaceableDataSO::targetType)
        .Field("attackRatio", &PlaceableDataSO::attackRatio)
        .Field("damagePerAttack", &PlaceableDataSO::damagePerAttack)
        .Field("attackRange", &PlaceableDataSO::attackRange)
        .Field("hitPoints", &PlaceableDataSO::hitPoints)
        .Field("attackClip", &PlaceableDataSO::attackClip)
        .Field("dieClip", &PlaceableDataSO::dieClip)
        .Field("speed", &PlaceableDataSO::speed)
        .Field("lifeTime", &PlaceableDataSO::lifeTime)
        .Field("damagePerSecond", &PlaceableDataSO::damagePerSecond);
}

}  // namespace Corvalis::Scripts::Data
