/*
 * Gives each saved value a getter and setter with a fixed key, and turns its type into the 32-bit
 * entries StoredSettings holds. A named property picks the key and default, then passes through
 * GetInt, GetBool or GetLong, or the matching setter. Nothing is held in memory here, so a getter
 * sees whatever the store holds at that moment. Key strings and suffixes are part of the save
 * format: change one and values already saved under it read as their defaults.
 */
#include "game/foundations/PrefsCenter.h"

#include <string>

#include "engine/settings/StoredSettings.h"

namespace Corvalis::Scripts::Utils {

namespace {
using Engine::StoredSettings;

constexpr std::string_view kLowBits = "_lowBits";
constexpr std::string_view kHighBits = "_highBits";

// The halves of a 64-bit value as the bit patterns of signed 32-bit integers.
int32_t LowHalf(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }
// The shift is done on the unsigned value so that no sign bits are dragged in. 5000000000 splits
// into high 1 and low 705032704; 3000000000 into high 0 and low -1294967296, because its bit 31 is
// set.
int32_t HighHalf(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) >> 32)); }

std::string Suffixed(std::string_view key, std::string_view suffix) {
    std::string k;
    k.reserve(key.size() + suffix.size());
    k.append(key).append(suffix);
    return k;
}
}  // namespace

// ---- the three formats ----------------------------------------------------------

int PrefsCenter::GetInt(std::string_view key, int defaultValue) { return StoredSettings::GetInt(key, defaultValue); }

void PrefsCenter::SetInt(std::string_view key, int value) {
    StoredSettings::SetInt(key, value);
    StoredSettings::Flush();
}

// The fallback of 0 makes a missing key false, so a flag that should start out true cannot use
// this format.
bool PrefsCenter::GetBool(std::string_view key) { return StoredSettings::GetInt(key, 0) == 1; }

void PrefsCenter::SetBool(std::string_view key, bool value) { SetInt(key, value ? 1 : 0); }

int64_t PrefsCenter::GetLong(std::string_view key, int64_t defaultValue) {
    // The cast to uint32_t must come before the widening. A stored low half of -1294967296 becomes
    // 3000000000 again; widened while still signed, it would fill bits 32–63 with ones and swamp
    // the high half.
    const auto low = static_cast<uint32_t>(StoredSettings::GetInt(Suffixed(key, kLowBits), LowHalf(defaultValue)));
    const auto high = static_cast<uint32_t>(StoredSettings::GetInt(Suffixed(key, kHighBits), HighHalf(defaultValue)));
    return static_cast<int64_t>(static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32));
}

void PrefsCenter::SetLong(std::string_view key, int64_t value) {
    // Both halves go straight to the store and share the one flush below. This class's own SetInt
    // would flush between them, and a stop there could leave a new low half beside an old high
    // half.
    StoredSettings::SetInt(Suffixed(key, kLowBits), LowHalf(value));
    StoredSettings::SetInt(Suffixed(key, kHighBits), HighHalf(value));
    StoredSettings::Flush();
}

// ---- the stored keys ----------------------------------------------------------------

bool PrefsCenter::TutorialPassed() { return GetBool("TutorialPassed"); }
void PrefsCenter::SetTutorialPassed(bool value) { SetBool("TutorialPassed", value); }

// No entry is called plain "Gold": the amount lives under "Gold_lowBits" and "Gold_highBits".
int64_t PrefsCenter::Gold() { return GetLong("Gold", 0); }
void PrefsCenter::SetGold(int64_t value) { SetLong("Gold", value); }
int64_t PrefsCenter::Gems() { return GetLong("Gems", 0); }
void PrefsCenter::SetGems(int64_t value) { SetLong("Gems", value); }

// The 1 stands in only for a missing key; a stored 0 comes back as 0.
int PrefsCenter::InfantryActiveLevel() { return GetInt("InfantryActiveLevel", 1); }
void PrefsCenter::SetInfantryActiveLevel(int value) { SetInt("InfantryActiveLevel", value); }
int PrefsCenter::InfantryIdleLevel() { return GetInt("InfantryIdleLevel", 1); }
void PrefsCenter::SetInfantryIdleLevel(int value) { SetInt("InfantryIdleLevel", value); }

// Unlock flag and levels are separate entries: setting the flag writes no level, and both levels
// read 1 until they are set.
bool PrefsCenter::ArcherUnlocked() { return GetBool("ArcherUnlocked"); }
void PrefsCenter::SetArcherUnlocked(bool value) { SetBool("ArcherUnlocked", value); }
int PrefsCenter::ArcherActiveLevel() { return GetInt("ArcherActiveLevel", 1); }
void PrefsCenter::SetArcherActiveLevel(int value) { SetInt("ArcherActiveLevel", value); }
int PrefsCenter::ArcherIdleLevel() { return GetInt("ArcherIdleLevel", 1); }
void PrefsCenter::SetArcherIdleLevel(int value) { SetInt("ArcherIdleLevel", value); }

bool PrefsCenter::MageUnlocked() { return GetBool("MageUnlocked"); }
void PrefsCenter::SetMageUnlocked(bool value) { SetBool("MageUnlocked", value); }
int PrefsCenter::MageActiveLevel() { return GetInt("MageActiveLevel", 1); }
void PrefsCenter::SetMageActiveLevel(int value) { SetInt("MageActiveLevel", value); }
int PrefsCenter::MageIdleLevel() { return GetInt("MageIdleLevel", 1); }
void PrefsCenter::SetMageIdleLevel(int value) { SetInt("MageIdleLevel", value); }

bool PrefsCenter::CavalryUnlocked() { return GetBool("CavalryUnlocked"); }
void PrefsCenter::SetCavalryUnlocked(bool value) { SetBool("CavalryUnlocked", value); }
int PrefsCenter::CavalryActiveLevel() { return GetInt("CavalryActiveLevel", 1); }
void PrefsCenter::SetCavalryActiveLevel(int value) { SetInt("CavalryActiveLevel", value); }
int PrefsCenter::CavalryIdleLevel() { return GetInt("CavalryIdleLevel", 1); }
void PrefsCenter::SetCavalryIdleLevel(int value) { SetInt("CavalryIdleLevel", value); }

int PrefsCenter::Wave() { return GetInt("Wave", 1); }
void PrefsCenter::SetWave(int value) { SetInt("Wave", value); }
// GameplayManager reads this while setting up a match, then uses 3 waves instead if the tutorial
// was not passed.
int PrefsCenter::MaxWave() { return GetInt("MaxWave", 5); }
void PrefsCenter::SetMaxWave(int value) { SetInt("MaxWave", value); }

int PrefsCenter::MusicVolume() { return GetInt("MusicVolume", 100); }
// The value is stored as given, so callers keep it within range. Each call flushes, which matters
// to a caller that follows a slider.
void PrefsCenter::SetMusicVolume(int value) { SetInt("MusicVolume", value); }
int PrefsCenter::SoundVolume() { return GetInt("SoundVolume", 100); }
void PrefsCenter::SetSoundVolume(int value) { SetInt("SoundVolume", value); }
int PrefsCenter::Multisampling() { return GetInt("Multisampling", 0); }
void PrefsCenter::SetMultisampling(int value) { SetInt("Multisampling", value); }
bool PrefsCenter::ReducedShake() { return GetBool("ReducedShake"); }
void PrefsCenter::SetReducedShake(bool value) { SetBool("ReducedShake", value); }

}  // namespace Corvalis::Scripts::Utils
