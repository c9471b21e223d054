// The area spells that hurt: every target unit suffers the owner's damage
// times `multiplier` (64-bit), and its health bar shows what is left. They
// differ only in their authored look (a blizzard for mages, a slash for
// warriors, a volley of arrows for archers).
#pragma once

#include "engine/core/SceneObject.h"
#include "game/spells/BaseAOESpell.h"

namespace Corvalis::Scripts::Spells {

// Damage = OwnerDamage() × multiplier through SufferDamage; the bar follows.
void DealSpellDamage(const BaseAOESpell& spell, Placeables::Unit& target);

class BlizzardSpell final : public Engine::Behaviour<BlizzardSpell, BaseAOESpell> {
public:
    void ApplyTargetEffect(Placeables::Unit& target) override { DealSpellDamage(*this, target); }
};

class SlashSpell final : public Engine::Behaviour<SlashSpell, BaseAOESpell> {
public:
    void ApplyTargetEffect(Placeables::Unit& target) override { DealSpellDamage(*this, target); }
};

class VolleyArrowSpell final : public Engine::Behaviour<VolleyArrowSpell, BaseAOESpell> {
public:
    void ApplyTargetEffect(Placeables::Unit& target) override { DealSpellDamage(*this, target); }
};

}  // namespace Corvalis::Scripts::Spells
