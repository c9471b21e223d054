// EconomyDataSO: the base currency drops of a killed opponent unit.
//
// The unit-stats manager scales them by the wave number (goldDrop and gemDrop
// of UpgradeMultiplicatorsSO). One shared asset for the run
// (content/data/progression/economy.json).
#pragma once

#include "engine/core/Fields.h"

namespace Corvalis::Scripts::Data {

class EconomyDataSO final : public Engine::DataAsset {
public:
    int baseGoldDrop = 100;  // gold, >= 0: for one kill before wave scaling
    int baseGemDrop = 50;    // gems, >= 0: for one kill before wave scaling
};

}  // namespace Corvalis::Scripts::Data
