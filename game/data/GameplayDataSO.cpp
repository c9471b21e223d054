#include "game/data/GameplayDataSO.h"

namespace Corvalis::Scripts::Data {

void GameplayDataSO::RegisterFields(Engine::TypeBuilder<GameplayDataSO>& t) {
    t.Field("MaxWaves", &GameplayDataSO::_maxWaves)
        .Field("WaveIncrement", &GameplayDataSO::_waveIncrement)
        .Field("MergeTime", &GameplayDataSO::_mergeTime)
        .Field("SpellTime", &GameplayDataSO::_spellTime)
        .Field("DisposeSinkTime", &GameplayDataSO::_disposeSinkTime)
        .Field("DisposeDestroyTime", &GameplayDataSO::_disposeDestroyTime);
}

BK_REGISTER_TYPE(GameplayDataSO, "GameplayDataSO") { GameplayDataSO::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Data
