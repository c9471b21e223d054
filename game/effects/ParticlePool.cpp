/*
 * Builds a ring of effect copies at creation, then only moves and replays them. UseParticles steps
 * the shared index before playing, so between calls it names the copy used last. A failed creation
 * leaves the vector empty, which UseParticles takes as the sign to do nothing.
 */
#include "game/effects/ParticlePool.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts {

using Utils::DebugX;

void ParticlePool::OnCreate() {
    pool.clear();
    currentSystem = 0;
    if (!effectPrefab) {
        DebugX::Error(gameObject()->Path() + ": ParticlePool: field \"effectPrefab\" is empty; the pool plays nothing");
        return;
    }
    int copies = amount;
    if (copies < 1) {
        DebugX::Error(gameObject()->Path() + ": ParticlePool: field \"amount\" is " + std::to_string(amount) +
                      ", expected at least 1; making one copy");
        copies = 1;
    }
    pool.reserve(static_cast<size_t>(copies));
    for (int i = 0; i < copies; ++i) {
        Engine::SceneObject* copy = Engine::World::Current().CloneObject(*effectPrefab, &transform());
        // The search covers the copy's children, so the system may sit below the template's root.
        auto* system = copy->GetInChildren<Engine::ParticleSystem>(true);
        if (!system) {
            DebugX::Error(gameObject()->Path() + ": ParticlePool: template " + effectPrefab->path() +
                          " carries no ParticleSystem; the pool plays nothing");
            // All copies come from one template, so the first without a system settles it for the
            // rest.
            Engine::World::Current().Destroy(copy);
            pool.clear();
            return;
        }
        system->Reserve();
        pool.emplace_back(system);
    }
}

void ParticlePool::UseParticles(const Engine::Vector3& pos) {
    if (pool.empty()) return;
    // Three copies play as 1, 2, 0, 1; a single copy stays at 0 and restarts each time.
    currentSystem = currentSystem + 1 < static_cast<int>(pool.size()) ? currentSystem + 1 : 0;
    Engine::ParticleSystem* system = pool[static_cast<size_t>(currentSystem)].Get();
    if (!system) return;  // destroyed with its scene before the pool
    // Set in world space because the copies are children of the pool's object.
    system->transform().SetPosition(pos);
    system->Play();
}

void ParticlePool::RegisterFields(Engine::TypeBuilder<ParticlePool>& t) {
    t.Field("effectPrefab", &ParticlePool::effectPrefab).Field("amount", &ParticlePool::amount, Engine::Range{1, 1000}, "copies");
}

BK_REGISTER_TYPE(ParticlePool, "ParticlePool") { ParticlePool::RegisterFields(t); }

}  // namespace Corvalis::Scripts
