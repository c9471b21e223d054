// UpgradeMultiplicatorsSO: how fast each quantity grows with a card's level.
//
// Every level-scaled quantity is base × multiplier^level in single precision
// (see game/managers/progression/StatsCalculator.h). One shared asset for the
// run (content/data/progression/upgrade_multiplicators.json); the constructor
// values are the defaults of an asset that authors none.
//
// `maxLevel` bounds the levels the formulas are taken at: card levels and the
// wave numbers used as levels are clamped to it, so a price or drop always
// fits the 64-bit currencies. The content tests check that the authored
// bound stays below the level where the largest price's single-precision
// product passes 2^63.
#pragma once

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::Data {

class UpgradeMultiplicatorsSO final : public Engine::DataAsset {
public:
    float unlockPrice = 1.0f;     // > 0: gem price of unlocking a unit card, per level
    float idlePrice = 1.1f;       // > 0: gem price of the next idle-card level, per level
    float activePrice = 1.1f;     // > 0: gold price of the next active-card level, per level
    float damage = 1.05f;         // > 0: a unit's damage per attack, per level
    float hitpoints = 1.02f;      // > 0: a unit's hit points, per level
    float spawnCooldown = 0.99f;  // > 0: a card's spawn cooldown shown on the upgrade screen, per level
    float goldDrop = 1.05f;       // > 0: gold dropped by a killed opponent unit, per wave
    float gemDrop = 1.025f;       // > 0: gems dropped by a killed opponent unit, per wave
    int maxLevel = 300;           // 1..399: the highest level any formula is taken at
};

}  // namespace Corvalis::Scripts::Data
