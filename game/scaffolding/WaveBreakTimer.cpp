/*
 * Listens for the end of a wave and, after a pause, asks the match manager for the next one. The
 * manager is looked up once in OnStart, and the coroutine that each finished wave starts uses that
 * same reference.
 */
#include "game/scaffolding/WaveBreakTimer.h"

#include "engine/core/Fields.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"

namespace Corvalis::Scripts::Scaffolding {

void WaveBreakTimer::OnStart() {
    _match = Managers::GameplayManager::Instance();
    if (Managers::GameplayManager* match = _match.Get())
        match->OnWaveFinished.AddListener<&WaveBreakTimer::OnWaveFinished>(this);
    else
        Utils::DebugX::Error(gameObject()->Path() + ": WaveBreakTimer found no GameplayManager; no next wave starts");
}

void WaveBreakTimer::OnWaveFinished() { StartRoutine(Break()); }

Engine::Routine WaveBreakTimer::Break() {
    co_await Engine::WaitSeconds(breakSeconds);
    // Checked after the wait, since during it the match may have ended or gone, or something else
    // may have started the next wave; calling NextWave then would start one too many.
    if (Managers::GameplayManager* match = _match.Get(); match && match->HasWaveCompleted() && !match->GameOver()) {
        match->NextWave();
        ++_wavesStarted;
    }
}

void WaveBreakTimer::RegisterFields(Engine::TypeBuilder<WaveBreakTimer>& t) {
    t.Field("breakSeconds", &WaveBreakTimer::breakSeconds, Engine::Range{0, 3600}, "seconds");
}

BK_REGISTER_TYPE(WaveBreakTimer, "WaveBreakTimer") { WaveBreakTimer::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Scaffolding
