/*
 * Maps the fields of a placeable record to content names, with units and ranges for most of its
 * numbers. The registered strings are the link to authored data, so renaming a member is harmless
 * while its string stays the same.
 */
#include "game/data/PlaceableDataSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(PlaceableDataSO, "PlaceableDataSO") {
    // Zero is within the declared ranges: an attackRatio of 0 sets no minimum time between blows,
    // and a speed of 0 describes a unit that stands still.
    t.Field("pType", &PlaceableDataSO::pType)
        .Field("unitType", &PlaceableDataSO::unitType)
        .Field("associatedPrefab", &PlaceableDataSO::associatedPrefab)
        .Field("alternatePrefab", &PlaceableDataSO::alternatePrefab)
        .Field("spellPrefab", &PlaceableDataSO::spellPrefab)
        .Field("attackType", &PlaceableDataSO::attackType)
        .Field("targetType", &PlaceableDataSO::targetType)
        .Field("attackRatio", &PlaceableDataSO::attackRatio, Engine::Range{0, 3600}, "seconds")
        .Field("damagePerAttack", &PlaceableDataSO::damagePerAttack, Engine::Range{0, 1e9}, "hit points")
        .Field("attackRange", &PlaceableDataSO::attackRange, Engine::Range{0, 1000}, "world units")
        .Field("hitPoints", &PlaceableDataSO::hitPoints, Engine::Range{0, 1e9}, "hit points")
        .Field("attackClip", &PlaceableDataSO::attackClip)
        .Field("dieClip", &PlaceableDataSO::dieClip)
        .Field("speed", &PlaceableDataSO::speed, Engine::Range{0, 1000}, "world units per second")
        .Field("lifeTime", &PlaceableDataSO::lifeTime, Engine::Range{0, 3600}, "seconds")
        .Field("damagePerSecond", &PlaceableDataSO::damagePerSecond);
}

}  // namespace Corvalis::Scripts::Data
