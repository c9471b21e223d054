/*
 * Starts one of two authored collapse timelines according to the side passed in, or logs an error
 * with the object's path when the chosen one is absent.
 */
#include "game/effects/CinematicsManager.h"

#include "engine/core/Fields.h"
#include "engine/timeline/TimelinePlayer.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::Managers {

void CinematicsManager::PlayCollapseCutscene(Placeables::Placeable::Faction f) {
    const bool red = f == Placeables::Placeable::Faction::Player;
    // The same flag picks the timeline here and the field name in the message below, so the error
    // names the field that was actually read.
    Engine::TimelinePlayer* director = (red ? redCastleCollapse : blueCastleCollapse).Get();
    if (!director) {
        Utils::DebugX::Error(gameObject()->Path() + ": CinematicsManager: field \"" +
                             (red ? "redCastleCollapse" : "blueCastleCollapse") + "\" is empty; no collapse plays");
        return;
    }
    director->Play();
}

void CinematicsManager::RegisterFields(Engine::TypeBuilder<CinematicsManager>& t) {
    t.Field("redCastleCollapse", &CinematicsManager::redCastleCollapse)
        .Field("blueCastleCollapse", &CinematicsManager::blueCastleCollapse);
}

BK_REGISTER_TYPE(CinematicsManager, "CinematicsManager") { CinematicsManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
