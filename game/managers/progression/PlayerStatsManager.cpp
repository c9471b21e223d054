/*
 * Runs both currencies through two shared helpers, AddTo and SpendFrom, which take the balance,
 * its store function, its event and its run total as arguments. A change is counted and stored
 * before the event is raised, so a listener finds the new balance already written. The public
 * methods play their sound last; a refused spend skips all those steps and plays its own cue.
 */
#include "game/managers/progression/PlayerStatsManager.h"

#include <limits>

#include "engine/core/Fields.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/PrefsCenter.h"

namespace Corvalis::Scripts::Managers {

namespace {

using Utils::PrefsCenter;

// a + b held at the ends of the range: a balance never wraps to the other sign.
int64_t SaturatingAdd(int64_t a, int64_t b) noexcept {
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Addition overflows only when both operands have the same sign, so b's sign tells which end
    // was passed: max + 1 gives max, min + (-1) gives min.
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}
int64_t SaturatingSubtract(int64_t a, int64_t b) noexcept {
    int64_t difference = 0;
    if (!__builtin_sub_overflow(a, b, &difference)) return difference;
    // The sign test is mirrored, since subtracting a negative number is what pushes past the top.
    return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

ApplicationCore::RunStats& Stats() { return ApplicationCore::RunStats::Get(); }

// One balance changed, stored and announced; gold and gems take the same path.
void AddTo(int64_t& balance, int64_t amount, void (*store)(int64_t), Utils::CustomAction<>& changed, int64_t& earned) {
    balance = SaturatingAdd(balance, amount);
    // A zero or negative amount still reaches the store and the event, but the earned total counts
    // gains only.
    if (amount > 0) earned = SaturatingAdd(earned, amount);
    store(balance);
    changed.Invoke();
}

bool SpendFrom(int64_t& balance, int64_t amount, void (*store)(int64_t), Utils::CustomAction<>& changed, int64_t& spent,
               const char* shortfall) {
    // A balance equal to the amount is enough: 100 spent from 100 leaves 0.
    if (balance < amount) {
        if (Utils::DebugX::Heard()) Utils::DebugX::Warning(shortfall);
        return false;
    }
    balance = SaturatingSubtract(balance, amount);
    if (amount > 0) spent = SaturatingAdd(spent, amount);
    store(balance);
    changed.Invoke();
    return true;
}

}  // namespace

void PlayerStatsManager::OnInstanceCreated() {
    _isTutorialPassed = PrefsCenter::TutorialPassed();
    _gold = PrefsCenter::Gold();
    _gems = PrefsCenter::Gems();
    // Runs after both balances are read, because the top-up compares them with its thresholds.
    if (_cheatOn && _isTutorialPassed) Cheat();
}

void PlayerStatsManager::AddGold(int64_t amount) {
    AddTo(_gold, amount, PrefsCenter::SetGold, OnGoldChange, Stats().goldEarned);
    if (amount > 0) SoundCues::Play(SoundCue::Gold);
}
void PlayerStatsManager::AddGems(int64_t amount) {
    AddTo(_gems, amount, PrefsCenter::SetGems, OnGemsChange, Stats().gemsEarned);
    if (amount > 0) SoundCues::Play(SoundCue::Gems);
}
bool PlayerStatsManager::SpendGold(int64_t amount) {
    const bool paid = SpendFrom(_gold, amount, PrefsCenter::SetGold, OnGoldChange, Stats().goldSpent, "Not Enough Gold");
    SoundCues::Play(paid ? SoundCue::Purchase : SoundCue::Refused);
    return paid;
}
bool PlayerStatsManager::SpendGems(int64_t amount) {
    const bool paid = SpendFrom(_gems, amount, PrefsCenter::SetGems, OnGemsChange, Stats().gemsSpent, "Not Enough Gems");
    SoundCues::Play(paid ? SoundCue::Purchase : SoundCue::Refused);
    return paid;
}

void PlayerStatsManager::Cheat() {
    // A balance of 9999 becomes 59999 and 10000 stays. Going through AddGold means the top-up is
    // also stored, announced and counted as earned.
    if (_gold <= 9999) AddGold(50000);
    if (_gems <= 1999) AddGems(5000);
}

void PlayerStatsManager::CheatCurrency() {
    AddGold(10000);
    AddGems(10000);
}

void PlayerStatsManager::RegisterFields(Engine::TypeBuilder<PlayerStatsManager>& t) {
    t.Field("_cheatOn", &PlayerStatsManager::_cheatOn);
}

BK_REGISTER_TYPE(PlayerStatsManager, "PlayerStatsManager") { PlayerStatsManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
