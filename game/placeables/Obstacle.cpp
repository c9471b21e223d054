/*
 * Gives a blocker a limited life: Activate copies the lifetime from the data and starts a timed
 * routine, which raises OnDie and then destroys the scene object.
 */
#include "game/placeables/Obstacle.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "game/data/PlaceableDataSO.h"

namespace Corvalis::Scripts::Placeables {

void Obstacle::OnCreate() {
    pType = PlaceableType::Obstacle;
    faction = Faction::None;
    audioSource = Get<Engine::AudioSource>();
}

void Obstacle::Activate(const Data::PlaceableDataSO& pDataSo) {
    // Set before the routine starts, because the routine takes its wait from this field.
    timeToRemoval = pDataSo.lifeTime;
    dieAudioClip = pDataSo.dieClip;
    StartRoutine(Die());
}

Engine::Routine Obstacle::Die() {
    co_await Engine::WaitSeconds(timeToRemoval);
    // Raised ahead of the destroy request, so listeners are handed an obstacle that still exists.
    OnDie.Invoke(this);
    Engine::World::Current().Destroy(gameObject());
}

BK_REGISTER_TYPE(Obstacle, "Obstacle") {
    Engine::TypeRegistry::Inherit<Obstacle, Placeable>();
    t.Field("timeToRemoval", &Obstacle::timeToRemoval, Engine::Range{0, 3600}, "seconds");
}

}  // namespace Corvalis::Scripts::Placeables
