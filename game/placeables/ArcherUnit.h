// ArcherUnit: the archer: the spell falls on the target (a volley of arrows); without a target, on the archer's own spot.
#pragma once

#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Placeables {

class ArcherUnit final : public Engine::Behaviour<ArcherUnit, Unit> {
public:
    void CastSpell() override;
};

}  // namespace Corvalis::Scripts::Placeables
