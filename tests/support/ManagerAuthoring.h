// What content authors on the battle's managers, for scenes built in code by
// the tests and the benchmarks: the private authored fields, set through the
// friends the managers name for it.
#pragma once

#include "engine/navigation/NavSurface.h"
#include "engine/render/MeshRenderer.h"
#include "game/data/EconomyDataSO.h"
#include "game/data/UpgradeMultiplicatorsSO.h"
#include "game/effects/ParticleController.h"
#include "game/effects/ParticlePool.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/progression/UnitStatsManager.h"

namespace Corvalis::Scripts::Managers {

struct GameplayManagerAuthoring {
    static void Author(GameplayManager& m, Engine::NavSurface* navMesh, Engine::SceneObject* playersCastle,
                       Engine::SceneObject* opponentCastle, Data::PlaceableDataSO* castleData, Data::GameplayDataSO* settings,
                       bool targetOpponentCastle = true) {
        m._navMesh = navMesh;
        m._playersCastle = playersCastle;
        m._opponentCastle = opponentCastle;
        m._castlePDataSo = castleData;
        m._gameplayDataSO = settings;
        m._targetOpponentCastle = targetOpponentCastle;
        m._fullBattle = false;  // a field built in code: no hand, opponent or screens unless a test adds them
    }
    static void AuthorEffects(GameplayManager& m, ParticlePool* appearEffectPool, Controllers::ParticleController* waveVFX) {
        m._appearEffectPool = appearEffectPool;
        m._waveVFX = waveVFX;
    }
    static void SetFullBattle(GameplayManager& m, bool full) { m._fullBattle = full; }
    [[nodiscard]] static bool IsFullBattle(const GameplayManager& m) { return m._fullBattle; }
    [[nodiscard]] static ParticlePool* AppearEffectPool(const GameplayManager& m) { return m._appearEffectPool.Get(); }
    static void SetForbiddenAreaRenderer(GameplayManager& m, Engine::MeshRenderer* renderer) { m._forbiddenAreaRenderer = renderer; }
};

struct UnitStatsManagerAuthoring {
    static void Author(UnitStatsManager& m, Data::UpgradeMultiplicatorsSO* multiplicators, Data::EconomyDataSO* economy) {
        m._upgradeMultiplicatorsSO = multiplicators;
        m._economyDataSO = economy;
    }
};

}  // namespace Corvalis::Scripts::Managers
