// MageUnit: the mage: the spell falls on the target (a blizzard); without a target, on the mage's own spot.
#pragma once

#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Placeables {

class MageUnit final : public Engine::Behaviour<MageUnit, Unit> {
public:
    void CastSpell() override;
};

}  // namespace Corvalis::Scripts::Placeables
