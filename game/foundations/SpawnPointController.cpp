/*
 * Registers the marker's colour and radius as named fields, so that a scene can author them, with
 * the radius held to 0 to 10000 world units.
 */
#include "game/foundations/SpawnPointController.h"

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::Utils {

void SpawnPointController::RegisterFields(Engine::TypeBuilder<SpawnPointController>& t) {
    t.Field("_color", &SpawnPointController::_color)
        .Field("_radius", &SpawnPointController::_radius, Engine::Range{0, 1e4}, "world units");
}

BK_REGISTER_TYPE(SpawnPointController, "SpawnPointController") { SpawnPointController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Utils
