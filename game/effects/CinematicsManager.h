// CinematicsManager: plays the castle-collapse timeline of one side.
//
// Two authored timeline players, one per castle. Reached only from authored
// content; a side whose player is not authored plays nothing and says so.
#pragma once

#include "engine/core/SceneObject.h"
#include "game/placeables/Placeable.h"

namespace Engine {
class TimelinePlayer;
template <class T>
class TypeBuilder;
}

namespace Corvalis::Scripts::Managers {

class CinematicsManager final : public Engine::Behaviour<CinematicsManager> {
public:
    Engine::Ref<Engine::TimelinePlayer> redCastleCollapse;   // authored: the player's castle falls
    Engine::Ref<Engine::TimelinePlayer> blueCastleCollapse;  // authored: any other side's castle falls

    // `Player` plays the red collapse; any other side (None included) the blue one.
    void PlayCollapseCutscene(Placeables::Placeable::Faction f);

    static void RegisterFields(Engine::TypeBuilder<CinematicsManager>& t);
};

}  // namespace Corvalis::Scripts::Managers
