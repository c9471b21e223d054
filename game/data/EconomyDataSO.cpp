/*
 * Registers both base drops as content fields, each with a declared range starting at zero.
 */
#include "game/data/EconomyDataSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(EconomyDataSO, "EconomyDataSO") {
    t.Field("baseGoldDrop", &EconomyDataSO::baseGoldDrop, Engine::Range{0, 1e9}, "gold").Field("baseGemDrop", &EconomyDataSO::baseGemDrop, Engine::Range{0, 1e9}, "gems");
}

}  // namespace Corvalis::Scripts::Data
