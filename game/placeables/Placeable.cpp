/*
 * Turns a side into its scene tag or its slot in a run counter, and registers the enum names and
 * shared fields that content refers to. The two helpers are free functions, so anything holding
 * only a faction value can use them. They treat None differently: it has a tag but no counter
 * slot.
 */
#include "game/placeables/Placeable.h"

#include "engine/core/Fields.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/Constants.h"
#include "game/placeables/Interfaces.h"

namespace Corvalis::Scripts::Placeables {

using ApplicationCore::Constants;

const char* FactionTag(Placeable::Faction faction) noexcept {
    return faction == Placeable::Faction::Player ? Constants::Tags::Player : Constants::Tags::Opponent;
}

// The caller picks the counter; ThinkingPlaceable::RaiseDeath, for example, passes the run's death
// counts.
void CountForSide(ApplicationCore::SideCounts& counts, Placeable::Faction faction) noexcept {
    if (faction == Placeable::Faction::Player) ++counts.player;
    else if (faction == Placeable::Faction::Opponent) ++counts.opponent;
}

BK_REGISTER_TYPE(Placeable, "Placeable") {
    // Faction here is an alias of the data enum, so these names belong to Data::Faction itself.
    // Each name is paired by hand: a new enumerator has no name until its pair is added.
    Engine::RegisterEnumNames<Placeable::Faction>(
        {{"Player", Placeable::Faction::Player}, {"Opponent", Placeable::Faction::Opponent}, {"None", Placeable::Faction::None}});
    Engine::RegisterEnumNames<Placeable::PlaceableType>({{"Unit", Placeable::PlaceableType::Unit},
                                                         {"Obstacle", Placeable::PlaceableType::Obstacle},
                                                         {"Building", Placeable::PlaceableType::Building},
                                                         {"Spell", Placeable::PlaceableType::Spell},
                                                         {"Castle", Placeable::PlaceableType::Castle}});
    Engine::RegisterEnumNames<Placeable::PlaceableTarget>({{"OnlyBuildings", Placeable::PlaceableTarget::OnlyBuildings},
                                                           {"Both", Placeable::PlaceableTarget::Both},
                                                           {"None", Placeable::PlaceableTarget::None}});
    Engine::RegisterEnumNames<Data::UnitType>({{"None", Data::UnitType::None},
                                                   {"Warrior", Data::UnitType::Warrior},
                                                   {"Archer", Data::UnitType::Archer},
                                                   {"Mage", Data::UnitType::Mage},
                                                   {"Cavalry", Data::UnitType::Cavalry},
                                                   {"Castle", Data::UnitType::Castle}});
    Engine::RegisterEnumNames<Data::DeckType>(
        {{"None", Data::DeckType::None}, {"Idle", Data::DeckType::Idle}, {"Active", Data::DeckType::Active}});
    // The kind and the unit type are left out because code sets them, at creation or from the data
    // at activation.
    t.Field("faction", &Placeable::faction).Field("targetType", &Placeable::targetType).Field("dieAudioClip", &Placeable::dieAudioClip);
}

}  // namespace Corvalis::Scripts::Placeables
