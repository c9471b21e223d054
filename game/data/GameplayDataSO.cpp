/*
 * Registers the match's tuning values under property-style content names, from a static member
 * that can reach the private fields.
 */
#include "game/data/GameplayDataSO.h"

namespace Corvalis::Scripts::Data {

void GameplayDataSO::RegisterFields(Engine::TypeBuilder<GameplayDataSO>& t) {
    // WaveIncrement starts at 1 so a raise moves the limit; the two dispose delays may be 0,
    // meaning no wait.
    t.Field("MaxWaves", &GameplayDataSO::_maxWaves, Engine::Range{0, 1e6}, "waves")
        .Field("WaveIncrement", &GameplayDataSO::_waveIncrement, Engine::Range{1, 1e6}, "waves")
        .Field("MergeTime", &GameplayDataSO::_mergeTime, Engine::Range{0.001, 3600}, "seconds")
        .Field("SpellTime", &GameplayDataSO::_spellTime, Engine::Range{0.001, 3600}, "seconds")
        .Field("DisposeSinkTime", &GameplayDataSO::_disposeSinkTime, Engine::Range{0, 3600}, "seconds")
        .Field("DisposeDestroyTime", &GameplayDataSO::_disposeDestroyTime, Engine::Range{0, 3600}, "seconds");
}

BK_REGISTER_TYPE(GameplayDataSO, "GameplayDataSO") { GameplayDataSO::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Data
