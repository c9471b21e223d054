// ParticlePool: a fixed ring of copies of one particle effect, played in turn.
//
// The pool exists so that no effect is created or destroyed during a battle:
// at creation it clones `effectPrefab` `amount` times as children of its own
// object and sizes every copy's particle store; UseParticles then moves the
// next copy to a position and plays it, allocating nothing. A copy whose turn
// comes while it still plays is moved and restarted, so `amount` effects can
// run at once. The first use takes the copy at index 1, then 2, … the last,
// then 0 (the ring starts from `currentSystem` = 0).
//
// Content mistakes fail soft with a message naming the pool's object: no
// template, or one without a particle system, leaves an empty pool that plays
// nothing; an `amount` below 1 makes one copy.
#pragma once

#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {
class ParticleSystem;
class Template;
template <class T>
class TypeBuilder;
}

namespace Corvalis::Scripts {

class ParticlePool final : public Engine::Behaviour<ParticlePool> {
public:
    // ---- authored ----
    Engine::Template* effectPrefab = nullptr;  // an object template carrying a particle system
    int amount = 10;                           // copies, >= 1

    // ---- live ----
    std::vector<Engine::Ref<Engine::ParticleSystem>> pool;  // the copies, built at creation
    int currentSystem = 0;                                  // index of the copy used last

    // Plays the next copy of the ring at `pos` (world space).
    void UseParticles(const Engine::Vector3& pos);

    static void RegisterFields(Engine::TypeBuilder<ParticlePool>& t);

protected:
    void OnCreate() override;
};

}  // namespace Corvalis::Scripts
