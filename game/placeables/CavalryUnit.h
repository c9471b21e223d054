// CavalryUnit: the rider: the spell stands where the rider stands, unturned (a charge around it).
#pragma once

#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Placeables {

class CavalryUnit final : public Engine::Behaviour<CavalryUnit, Unit> {
public:
    void CastSpell() override;
};

}  // namespace Corvalis::Scripts::Placeables
