// PlayerStatsManager: the player's gold and gems for the whole run.
//
// One instance for the run (it survives scene changes). At creation it reads
// the stored tutorial flag and both balances once; from then on every change
// goes through AddGold / AddGems / SpendGold / SpendGems, which write the new
// balance through to stored settings (flushed before they return, so a kill
// the next moment loses nothing) and then raise OnGoldChange / OnGemsChange.
// Listeners read Gold() and Gems() themselves.
//
// Gold pays for active-card levels in battle; gems for unlocks and idle
// levels on the upgrade screen. A spend larger than the balance is refused
// ("Not Enough Gold" / "Not Enough Gems", false, nothing changes). Balances
// saturate at the ends of the 64-bit range instead of wrapping round.
//
// With `_cheatOn` and the tutorial passed, creation tops the balances up
// (50000 gold if at most 9999, 5000 gems if at most 1999); a player who
// passes the tutorial gets it at the next start. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/Fwd.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"

namespace Corvalis::Scripts::Managers {

class PlayerStatsManager final : public Utils::BaseInstanceDontDestroy<PlayerStatsManager> {
public:
    [[nodiscard]] int64_t Gold() const noexcept { return _gold; }
    // Assigns only: no store, no event (the operations below do both).
    void SetGold(int64_t value) noexcept { _gold = value; }
    Utils::CustomAction<> OnGoldChange;  // after every change of the gold balance

    [[nodiscard]] int64_t Gems() const noexcept { return _gems; }
    void SetGems(int64_t value) noexcept { _gems = value; }
    Utils::CustomAction<> OnGemsChange;  // after every change of the gem balance

    void AddGold(int64_t amount);
    void AddGems(int64_t amount);
    // False (with a warning, nothing changed) when the balance is below `amount`.
    bool SpendGold(int64_t amount);
    bool SpendGems(int64_t amount);

    // The top-up of a player past the tutorial (see above).
    void Cheat();
    // 10000 of each, for a debug control.
    void CheatCurrency();

    static void RegisterFields(Engine::TypeBuilder<PlayerStatsManager>& t);

protected:
    void OnInstanceCreated() override;

private:
    friend struct PlayerStatsManagerAuthoring;

    bool _cheatOn = true;  // authored: top up at creation once the tutorial is passed
    bool _isTutorialPassed = false;
    int64_t _gold = 0;
    int64_t _gems = 0;
};

}  // namespace Corvalis::Scripts::Managers
