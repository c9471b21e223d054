// Data assets of the battle: what placeables are made of, what a card makes,
// and the match's tuning values.
//
// They are authored content (content/data/…) loaded once and shared for the
// run: every placeable made from one asset reads the same instance. No code
// writes to a PlaceableDataSO at run time; card records and the gameplay
// settings are written by the battle on purpose (levels, the wave limit) and
// the next battle sees what was written. The constructor values below are the
// defaults of a newly made asset; the authored values replace them.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"
#include "game/data/PlaceableKinds.h"
#include "game/data/UnitType.h"

namespace Engine {
class Template;
}

namespace Corvalis::Scripts::Data {

class PlaceableDataSO final : public Engine::DataAsset {
public:
    PlaceableType pType = PlaceableType::Unit;  // how the match manager activates the object
    UnitType unitType = UnitType::Archer;  // units copy it
    Engine::Template* associatedPrefab = nullptr;  // the template cloned for this entry
    Engine::Template* alternatePrefab = nullptr;   // cloned instead for every side but the player's, when set
    Engine::Template* spellPrefab = nullptr;       // units: carries the area spell
    AttackType attackType = AttackType::Melee;  // not read
    PlaceableTarget targetType = PlaceableTarget::Both;  // units and buildings copy it
    float attackRatio = 1;       // seconds, >= 0: minimum time between blows (units)
    float damagePerAttack = 2;   // one blow's base damage, before level scaling (units)
    float attackRange = 1;       // world units, >= 0: reach of an attack (units)
    float hitPoints = 10;        // base hit points (units, before level scaling; buildings)
    Engine::AudioClipPtr attackClip;  // copied by units and buildings; not played
    Engine::AudioClipPtr dieClip;     // copied by units, buildings and obstacles; not played
    float speed = 5;             // world units per second, >= 0: walking speed (units)
    float lifeTime = 5;          // seconds, >= 0: until an obstacle removes itself
    float damagePerSecond = 1;   // not read
};

}  // namespace Corvalis::Scripts::Data
