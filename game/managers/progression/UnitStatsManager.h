// UnitStatsManager: card levels turned into numbers, and where levels are kept.
//
// One instance for the run (it survives scene changes). Each Calculate…
// applies StatsCalculator's rule with one multiplier of the authored
// UpgradeMultiplicatorsSO: hit points and damage of an activated unit, the
// spawn cooldown shown on the upgrade screen, the gem prices of unlocks and
// idle levels, the gold price of active levels, and the gold and gems a
// killed opponent drops at a wave. Levels above the asset's maxLevel are
// taken at maxLevel, so prices and drops stay inside the 64-bit currencies.
//
// It also routes card levels and unlock flags to their stored keys, chosen by
// unit-type number (a card's CardID): 1 Infantry (the warrior), 2 Archer,
// 3 Mage, 4 Cavalry. Numbers outside 1–4 read 0 and are not stored. Only
// archer, mage and cavalry have an unlock key; the warrior card keeps its
// authored flag.
//
// Authored: `_upgradeMultiplicatorsSO` and `_economyDataSO`. Without them
// the construction defaults of the two assets apply (reported once at creation).
#pragma once

#include <cstdint>

#include "engine/core/Fwd.h"
#include "game/data/EconomyDataSO.h"
#include "game/data/UpgradeMultiplicatorsSO.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts::Managers {

class UnitStatsManager final : public Utils::BaseInstanceDontDestroy<UnitStatsManager> {
public:
    [[nodiscard]] double CalculateHitpoints(float baseHP, int level) const;
    [[nodiscard]] double CalculateDamage(float baseDamage, int lvl) const;
    [[nodiscard]] double CalculateSpawnCooldown(float baseCooldown, int level) const;
    [[nodiscard]] int64_t CalculateUnlockPrice(int basePrice, int level) const;
    [[nodiscard]] int64_t CalculateIdlePrice(int basePrice, int lvl) const;
    [[nodiscard]] int64_t CalculateActivePrice(int basePrice, int lvl) const;
    [[nodiscard]] int64_t CalculateGoldDrop(int lvl) const;
    [[nodiscard]] int64_t CalculateGemDrop(int lvl) const;

    // Stored card levels by unit-type number (1 for a fresh card; 0 outside 1–4).
    [[nodiscard]] int GetIdleLevel(int unitType) const;
    [[nodiscard]] int GetActiveLevel(int unitType) const;
    // Store a level (flushed before returning); numbers outside 1–4 are ignored.
    void SetIdleLevel(int unitType, int lvl);
    void SetActiveLevel(int unitType, int lvl);

    // Sets the card's Unlocked from the stored flag of its first placeable's
    // unit type; the warrior and other types log "<Type> is not supported".
    void GetCardUnlockState(Data::CardDataSO* cardDataSo) const;
    // Stores the card's Unlocked under that unit type's key (same rule).
    void SaveCardUnlockState(const Data::CardDataSO* cardDataSo) const;
    // Whether the card's unit type has a stored unlock flag (archer, mage,
    // cavalry); asks without reporting, so a card widget can skip the warrior.
    [[nodiscard]] bool HasStoredUnlockState(const Data::CardDataSO* cardDataSo) const;

    // The assets in use (the authored ones, else the defaults).
    [[nodiscard]] const Data::UpgradeMultiplicatorsSO& Multiplicators() const noexcept;
    [[nodiscard]] const Data::EconomyDataSO& Economy() const noexcept;
    // `level` brought within the highest level the content allows.
    [[nodiscard]] int ClampLevel(int level) const noexcept;

    static void RegisterFields(Engine::TypeBuilder<UnitStatsManager>& t);

protected:
    void OnInstanceCreated() override;

private:
    friend struct UnitStatsManagerAuthoring;

    Data::UpgradeMultiplicatorsSO* _upgradeMultiplicatorsSO = nullptr;  // authored: the multipliers
    Data::EconomyDataSO* _economyDataSO = nullptr;                      // authored: the base drops
};

// A singleton kept for the run that holds nothing and does nothing; scenes
// carry it beside the unit-stats manager.
class UnitExperienceController final : public Utils::BaseInstanceDontDestroy<UnitExperienceController> {};

}  // namespace Corvalis::Scripts::Managers
