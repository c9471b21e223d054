// InfantryUnit: the warrior: the spell stands where the unit stands, turned as it is (a slash in front of it).
#pragma once

#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Placeables {

class InfantryUnit final : public Engine::Behaviour<InfantryUnit, Unit> {
public:
    void CastSpell() override;
};

}  // namespace Corvalis::Scripts::Placeables
