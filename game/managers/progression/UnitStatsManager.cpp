/*
 * Turns card levels into stats, prices and drops, and connects unit types to their stored levels
 * and unlock flags. Each formula clamps the level, takes one multiplier from the asset in use and
 * leaves the arithmetic to StatsCalculator. Levels and unlocks go through small tables of
 * PrefsCenter functions, looked up by unit type, where a null result means that the type has no
 * key. No level is cached here, so reads and writes go straight to the preferences.
 */
#include "game/managers/progression/UnitStatsManager.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "game/data/CardDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/foundations/PrefsCenter.h"
#include "game/data/UnitType.h"
#include "game/managers/progression/StatsCalculator.h"

namespace Corvalis::Scripts::Managers {

namespace {

using Data::UnitType;
using Utils::PrefsCenter;
using Data::UnitType;

// The stored keys of one unit type's card.
struct LevelKeys {
    int (*idle)();
    void (*setIdle)(int);
    int (*active)();
    void (*setActive)(int);
};

// Finds the row of preference functions for a unit-type number, or null outside Warrior to
// Cavalry. The rows must stay in the enum's order, since the position alone links a type to its
// keys.
const LevelKeys* LevelKeysOf(int unitType) {
    static const LevelKeys keys[] = {
        {PrefsCenter::InfantryIdleLevel, PrefsCenter::SetInfantryIdleLevel, PrefsCenter::InfantryActiveLevel,
         PrefsCenter::SetInfantryActiveLevel},
        {PrefsCenter::ArcherIdleLevel, PrefsCenter::SetArcherIdleLevel, PrefsCenter::ArcherActiveLevel,
         PrefsCenter::SetArcherActiveLevel},
        {PrefsCenter::MageIdleLevel, PrefsCenter::SetMageIdleLevel, PrefsCenter::MageActiveLevel,
         PrefsCenter::SetMageActiveLevel},
        {PrefsCenter::CavalryIdleLevel, PrefsCenter::SetCavalryIdleLevel, PrefsCenter::CavalryActiveLevel,
         PrefsCenter::SetCavalryActiveLevel},
    };
    // The range test has to come before the indexing below, because the number comes from the
    // caller as a plain int.
    if (unitType < static_cast<int>(Data::UnitType::Warrior) || unitType > static_cast<int>(Data::UnitType::Cavalry))
        return nullptr;
    // Warrior is row 0, so with Warrior as 1 and Mage as 3, a mage reads row 2.
    return &keys[unitType - static_cast<int>(Data::UnitType::Warrior)];
}

struct UnlockKey {
    bool (*get)();
    void (*set)(bool);
};

// Null is a normal answer here, covering the warrior as well as None and Castle; whether that is
// an error is left to the caller.
const UnlockKey* UnlockKeyOf(Data::UnitType type) {
    static const UnlockKey archer{PrefsCenter::ArcherUnlocked, PrefsCenter::SetArcherUnlocked};
    static const UnlockKey mage{PrefsCenter::MageUnlocked, PrefsCenter::SetMageUnlocked};
    static const UnlockKey cavalry{PrefsCenter::CavalryUnlocked, PrefsCenter::SetCavalryUnlocked};
    switch (type) {
        case Data::UnitType::Archer:
            return &archer;
        case Data::UnitType::Mage:
            return &mage;
        case Data::UnitType::Cavalry:
            return &cavalry;
        default:
            return nullptr;
    }
}

std::string UnitTypeName(Data::UnitType type) {
    switch (type) {
        case Data::UnitType::None:
            return "None";
        case Data::UnitType::Warrior:
            return "Warrior";
        case Data::UnitType::Archer:
            return "Archer";
        case Data::UnitType::Mage:
            return "Mage";
        case Data::UnitType::Cavalry:
            return "Cavalry";
        case Data::UnitType::Castle:
            return "Castle";
    }
    // Reached by a number that matches no enumerator, so the message still shows it: 9 gives "9".
    return std::to_string(static_cast<int>(type));
}

// The unlock key of a card's first placeable, or nullptr after reporting why not.
const UnlockKey* UnlockKeyOfCard(const Data::CardDataSO* card) {
    if (!card) {
        Utils::DebugX::Error("UnitStatsManager: no card record given for its unlock state");
        return nullptr;
    }
    if (card->PlaceablesData.empty() || !card->PlaceablesData[0]) {
        // Content mistake: a card always makes at least one placeable.
        Engine::Log::Error("UnitStatsManager: card \"" + card->assetPath +
                           "\": field \"PlaceablesData\" is empty, so the card has no unit type to unlock");
        return nullptr;
    }
    // Only the first placeable decides, so a card that makes several kinds of unit shares the
    // unlock key of its first.
    const Data::UnitType type = card->PlaceablesData[0]->unitType;
    const UnlockKey* key = UnlockKeyOf(type);
    // Reported here once for both loading and saving, which then need only a null test.
    if (!key) Utils::DebugX::Error(UnitTypeName(type) + " is not supported");
    return key;
}

// Built on first use and kept until the program ends, so the reference handed out stays valid for
// callers that hold it.
const Data::UpgradeMultiplicatorsSO& DefaultMultiplicators() {
    static const Data::UpgradeMultiplicatorsSO defaults;
    return defaults;
}
const Data::EconomyDataSO& DefaultEconomy() {
    static const Data::EconomyDataSO defaults;
    return defaults;
}

}  // namespace

void UnitStatsManager::OnInstanceCreated() {
    const std::string where = "UnitStatsManager on \"" + gameObject()->name + "\": field ";
    // A missing asset is logged but does not stop the run, as the accessors below fall back to the
    // defaults on each call.
    if (!_upgradeMultiplicatorsSO)
        Engine::Log::Error(where + "\"_upgradeMultiplicatorsSO\" is not set; the default multipliers apply");
    if (!_economyDataSO) Engine::Log::Error(where + "\"_economyDataSO\" is not set; the default base drops apply");
}

const Data::UpgradeMultiplicatorsSO& UnitStatsManager::Multiplicators() const noexcept {
    return _upgradeMultiplicatorsSO ? *_upgradeMultiplicatorsSO : DefaultMultiplicators();
}

const Data::EconomyDataSO& UnitStatsManager::Economy() const noexcept {
    return _economyDataSO ? *_economyDataSO : DefaultEconomy();
}

int UnitStatsManager::ClampLevel(int level) const noexcept {
    // Only the upper end is limited, and a maxLevel below 1 counts as 1. With maxLevel 50, level
    // 80 becomes 50, while level 0 passes through and yields the plain base value, since any
    // multiplier to the power 0 is 1.
    return std::min(level, std::max(1, Multiplicators().maxLevel));
}

// ---- the formulas ------------------------------------------------------------------------

double UnitStatsManager::CalculateHitpoints(float baseHP, int level) const {
    // The level is the exponent itself, so level 1 already applies the multiplier once: base 100
    // with multiplier 1.5 gives 150 at level 1 and 225 at level 2.
    return StatsCalculator::GetCalculatedValue(baseHP, Multiplicators().hitpoints, ClampLevel(level));
}
double UnitStatsManager::CalculateDamage(float baseDamage, int lvl) const {
    return StatsCalculator::GetCalculatedValue(baseDamage, Multiplicators().damage, ClampLevel(lvl));
}
double UnitStatsManager::CalculateSpawnCooldown(float baseCooldown, int level) const {
    return StatsCalculator::GetCalculatedValue(baseCooldown, Multiplicators().spawnCooldown, ClampLevel(level));
}
int64_t UnitStatsManager::CalculateUnlockPrice(int basePrice, int level) const {
    // Prices are floored to whole currency: base 100 with multiplier 1.5 at level 3 is 337.5 and
    // costs 337.
    return StatsCalculator::GetCalculatedValueInt(basePrice, Multiplicators().unlockPrice, ClampLevel(level));
}
int64_t UnitStatsManager::CalculateIdlePrice(int basePrice, int lvl) const {
    return StatsCalculator::GetCalculatedValueInt(basePrice, Multiplicators().idlePrice, ClampLevel(lvl));
}
int64_t UnitStatsManager::CalculateActivePrice(int basePrice, int lvl) const {
    return StatsCalculator::GetCalculatedValueInt(basePrice, Multiplicators().activePrice, ClampLevel(lvl));
}
int64_t UnitStatsManager::CalculateGoldDrop(int lvl) const {
    // Unlike the prices, whose base the caller passes, a drop takes its base from the economy
    // asset.
    return StatsCalculator::GetCalculatedValueInt(Economy().baseGoldDrop, Multiplicators().goldDrop, ClampLevel(lvl));
}
int64_t UnitStatsManager::CalculateGemDrop(int lvl) const {
    return StatsCalculator::GetCalculatedValueInt(Economy().baseGemDrop, Multiplicators().gemDrop, ClampLevel(lvl));
}

// ---- stored levels and unlocks ----------------------------------------------------------------

int UnitStatsManager::GetIdleLevel(int unitType) const {
    const LevelKeys* keys = LevelKeysOf(unitType);
    // 0 marks a type without keys, which keeps callers from having to check the range first.
    return keys ? keys->idle() : 0;
}
int UnitStatsManager::GetActiveLevel(int unitType) const {
    const LevelKeys* keys = LevelKeysOf(unitType);
    return keys ? keys->active() : 0;
}
void UnitStatsManager::SetIdleLevel(int unitType, int lvl) {
    // The level is stored as given. The cap is applied when a formula uses it, so a stored level
    // may lie above maxLevel.
    if (const LevelKeys* keys = LevelKeysOf(unitType)) keys->setIdle(lvl);
}
void UnitStatsManager::SetActiveLevel(int unitType, int lvl) {
    if (const LevelKeys* keys = LevelKeysOf(unitType)) keys->setActive(lvl);
}

void UnitStatsManager::GetCardUnlockState(Data::CardDataSO* cardDataSo) const {
    // When no key is found the card is left untouched, which is how the warrior keeps its authored
    // flag, though the lookup logs an error for it.
    if (const UnlockKey* key = UnlockKeyOfCard(cardDataSo)) cardDataSo->Unlocked = key->get();
}

bool UnitStatsManager::HasStoredUnlockState(const Data::CardDataSO* cardDataSo) const {
    // Repeats the null and empty checks instead of calling UnlockKeyOfCard, because that helper
    // logs an error for each card without a key. The order matters: each test guards the access
    // after it.
    return cardDataSo && !cardDataSo->PlaceablesData.empty() && cardDataSo->PlaceablesData[0] &&
           UnlockKeyOf(cardDataSo->PlaceablesData[0]->unitType) != nullptr;
}

void UnitStatsManager::SaveCardUnlockState(const Data::CardDataSO* cardDataSo) const {
    // The flag is read from the card, so the caller must set Unlocked before saving.
    if (const UnlockKey* key = UnlockKeyOfCard(cardDataSo)) key->set(cardDataSo->Unlocked);
}

void UnitStatsManager::RegisterFields(Engine::TypeBuilder<UnitStatsManager>& t) {
    t.Field("_upgradeMultiplicatorsSO", &UnitStatsManager::_upgradeMultiplicatorsSO)
        .Field("_economyDataSO", &UnitStatsManager::_economyDataSO);
}

BK_REGISTER_TYPE(UnitStatsManager, "UnitStatsManager") { UnitStatsManager::RegisterFields(t); }
BK_REGISTER_TYPE(UnitExperienceController, "UnitExperienceController") {}

}  // namespace Corvalis::Scripts::Managers
