// BuffDamageSpell: every target unit's damage is multiplied by `multiplier`
// for the rest of its life (two pulses of 1.5 make 2.25 times). Authored with
// `_targetSelf` it strengthens the owner's side, the owner included when it
// stands in range.
#pragma once

#include "engine/core/SceneObject.h"
#include "game/spells/BaseAOESpell.h"

namespace Corvalis::Scripts::Spells {

class BuffDamageSpell final : public Engine::Behaviour<BuffDamageSpell, BaseAOESpell> {
public:
    void ApplyTargetEffect(Placeables::Unit& target) override;
};

}  // namespace Corvalis::Scripts::Spells
