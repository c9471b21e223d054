// Obstacle: a temporary blocker on the field.
//
// It fights no one, is kept in no list, and removes itself `timeToRemoval`
// seconds after activation; the match manager rebuilds the navigation surface
// when it is placed and after it goes.
#pragma once

#include "engine/core/Routine.h"
#include "game/foundations/Fwd.h"
#include "game/placeables/Placeable.h"

namespace Engine {
class AudioSource;
}

namespace Corvalis::Scripts::Placeables {

class Obstacle final : public Engine::Behaviour<Obstacle, Placeable> {
public:
    float timeToRemoval = 0;                      // seconds: lifetime, from the data's lifeTime
    Engine::AudioSource* audioSource = nullptr;   // own component; not played

    Obstacle() = default;

    // Starts the lifetime.
    void Activate(const Data::PlaceableDataSO& pDataSo);
    // Timed routine: waits out the lifetime, raises OnDie and destroys the obstacle.
    Engine::Routine Die();

protected:
    void OnCreate() override;
};

}  // namespace Corvalis::Scripts::Placeables
