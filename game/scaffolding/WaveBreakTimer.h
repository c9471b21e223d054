// WaveBreakTimer: starts the next wave a few seconds after one is won.
//
// Scaffolding, not a part of real battles: there the battle screen's wave
// announcement calls NextWave when it has faded out. Authored test and
// demonstration scenes without that screen put this beside the match manager
// so their battles go on from wave to wave.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"

namespace Corvalis::Scripts::Managers {
class GameplayManager;
}

namespace Corvalis::Scripts::Scaffolding {

class WaveBreakTimer final : public Engine::Behaviour<WaveBreakTimer> {
public:
    float breakSeconds = 3;  // seconds of game time, >= 0: from the won wave to the next

    [[nodiscard]] int WavesStarted() const noexcept { return _wavesStarted; }

    static void RegisterFields(Engine::TypeBuilder<WaveBreakTimer>& t);

protected:
    void OnStart() override;

private:
    void OnWaveFinished();
    Engine::Routine Break();

    Engine::Ref<Managers::GameplayManager> _match;
    int _wavesStarted = 0;
};

}  // namespace Corvalis::Scripts::Scaffolding
