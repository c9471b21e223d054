// CPUOpponentManager: the opponent's merges, on the match manager's merge tick.
#include "game/foundations/RunStats.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/opponent/CPUOpponentManager.h"
#include "game/placeables/Unit.h"

namespace Corvalis::Scripts {

// Each early return ends this tick's attempt without a second pick: no match manager, no units, a
// pick that is not a Unit, or a TryMerge that returns false.
void CPUOpponentManager::OnMergeUnit() {
    Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) {
        Utils::DebugX::Error("Couldn't merge CPU Unit, gameplay manager is null");
        return;
    }
    const Managers::GameplayManager::PlaceableList* units = match->GetUnitsByFaction(Placeables::Placeable::Faction::Opponent);
    if (!units || units->empty()) return;
    auto* unit = dynamic_cast<Placeables::Unit*>(Utils::CorvalisExtensions::GetRandomListElement(*units).Get());
    if (!unit || !unit->TryMerge()) return;
    ++ApplicationCore::RunStats::Get().merges.opponent;
    // Reached only after a successful merge. The unit is disabled before its death is reported, so
    // OnPlaceableDead receives one that is already disabled.
    unit->DisableUnit();
    match->OnPlaceableDead(unit);
}

void CPUOpponentManager::OnInstanceDestroyed() {
    // Without the removal the match manager would keep a handler bound to a destroyed object.
    if (Managers::GameplayManager* match = _gameplayManager.Get()) match->OnMergeValid.RemoveListener<&CPUOpponentManager::OnMergeUnit>(this);
}

}  // namespace Corvalis::Scripts
