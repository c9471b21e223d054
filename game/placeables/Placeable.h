// Placeables: everything that stands on the battlefield.
//
// Warriors, buildings, castles, gates and temporary obstacles are all
// placeables: a component on a scene object that knows its kind, its side,
// what it may attack and who must be told when it is gone. What a placeable
// is made of comes from its PlaceableDataSO (game/data), read at activation.
//
//   Placeable
//     ThinkingPlaceable   hit points, an attack and a five-state behaviour
//       Unit              a mobile fighter
//       Building          a static fighter or castle; Gates
//     Obstacle            a temporary, non-fighting blocker
//
// Placeables do not run their own behaviour: the match manager's per-frame
// loop (GameplayManager) drives thinking placeables by their state.
//
// OnDie is raised once when the placeable dies or expires, with the dying
// placeable. Its listeners are the match manager's castle handler (castles
// only, first), its death handler, and the target-lost handler of every
// thinking placeable that chose this one as its target. It follows the
// event rules of game/foundations/CustomAction.h: listeners bound to a
// destroyed object are never called, and a listener may remove itself while
// the event is raised.
#pragma once

#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/core/SceneObject.h"
#include "game/foundations/CustomAction.h"
#include "game/data/PlaceableKinds.h"
#include "game/data/UnitType.h"

namespace Corvalis::Scripts::ApplicationCore {
struct SideCounts;
}

namespace Corvalis::Scripts::Placeables {

class Placeable : public Engine::Component {
public:
    using PlaceableType = Data::PlaceableType;
    using PlaceableTarget = Data::PlaceableTarget;
    using Faction = Data::Faction;

    using DieEvent = Utils::ListenerList<Placeable*>;

    Placeable() = default;
    Placeable(const Placeable&) = default;

    [[nodiscard]] PlaceableType GetPlaceableType() const noexcept { return pType; }
    [[nodiscard]] Data::UnitType GetUnitType() const noexcept { return unitType; }

    Faction faction = Faction::Player;
    PlaceableTarget targetType = PlaceableTarget::Both;  // copied from the data at activation
    Engine::AudioClipPtr dieAudioClip;                   // copied from the data; not played
    DieEvent OnDie;

protected:
    PlaceableType pType = PlaceableType::Unit;     // units and obstacles set it at creation, buildings from data
    Data::UnitType unitType = Data::UnitType::None;  // set from the data for units
};

// The scene tag of a side: "Opponent" for every side but the player's.
[[nodiscard]] const char* FactionTag(Placeable::Faction faction) noexcept;
// Adds one to the side's count of a run counter (the report's per-side figures); side None counts nowhere.
void CountForSide(ApplicationCore::SideCounts& counts, Placeable::Faction faction) noexcept;

}  // namespace Corvalis::Scripts::Placeables
