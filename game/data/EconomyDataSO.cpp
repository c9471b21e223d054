#include "game/data/EconomyDataSO.h"

namespace Corvalis::Scripts::Data {

BK_REGISTER_TYPE(EconomyDataSO, "EconomyDataSO") {
    t.Field("baseGoldDrop", &EconomyDataSO::baseGoldDrop).Field("baseGemDrop", &EconomyDataSO::baseGemDrop);
}

}  // namespace Corvalis::Scripts::Data
