// GameplayDataSO: the match's tuning values, one shared asset.
//
// The wave limit and its increment, the interval of the opponent's merge
// tick, and the two delays of a dead placeable's removal. The asset lives for
// the run and is written by battles (the wave limit each set-up, the debug
// panel's steps), so a new battle sees what the last one left — except the
// wave limit, which every set-up reloads from the saved state. The match
// manager's properties over these refuse nonsensical values; the asset's own
// setters store whatever they are given.
#pragma once

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::Data {

class GameplayDataSO final : public Engine::DataAsset {
public:
    [[nodiscard]] int MaxWaves() const noexcept { return _maxWaves; }
    void SetMaxWaves(int value) noexcept { _maxWaves = value; }
    [[nodiscard]] int WaveIncrement() const noexcept { return _waveIncrement; }
    void SetWaveIncrement(int value) noexcept { _waveIncrement = value; }
    [[nodiscard]] float MergeTime() const noexcept { return _mergeTime; }
    void SetMergeTime(float value) noexcept { _mergeTime = value; }
    [[nodiscard]] float SpellTime() const noexcept { return _spellTime; }
    void SetSpellTime(float value) noexcept { _spellTime = value; }
    [[nodiscard]] float DisposeSinkTime() const noexcept { return _disposeSinkTime; }
    void SetDisposeSinkTime(float value) noexcept { _disposeSinkTime = value; }
    [[nodiscard]] float DisposeDestroyTime() const noexcept { return _disposeDestroyTime; }
    void SetDisposeDestroyTime(float value) noexcept { _disposeDestroyTime = value; }

    // Content names the fields as the properties: "MaxWaves", "WaveIncrement", …
    static void RegisterFields(Engine::TypeBuilder<GameplayDataSO>& t);

private:
    int _maxWaves = 5;               // the current match's wave limit
    int _waveIncrement = 5;          // how much the limit rises when reached
    float _mergeTime = 5;            // seconds, > 0: interval of the opponent's merge tick
    float _spellTime = 10;           // seconds; no behaviour uses it
    float _disposeSinkTime = 2;      // seconds, >= 0: from a death to the start of the sinking
    float _disposeDestroyTime = 1;   // seconds, >= 0: from the start of the sinking to the destruction
};

}  // namespace Corvalis::Scripts::Data
