// The concrete area spells' effects and registrations.
#include "engine/core/Fields.h"
#include "game/placeables/Unit.h"
#include "game/spells/BuffDamageSpell.h"
#include "game/spells/DamageSpells.h"
#include "game/ui/HealthBar.h"

namespace Corvalis::Scripts::Spells {

// Damage is the owner's, as last read by the spell, times the multiplier: 40 with a multiplier of
// 1.5 deals 60. The bar is set from what SufferDamage returns, and a target without a bar still
// takes the damage.
void DealSpellDamage(const BaseAOESpell& spell, Placeables::Unit& target) {
    const double left = target.SufferDamage(spell.OwnerDamage() * static_cast<double>(spell.multiplier));
    if (UI::HealthBar* bar = target.healthBar.Get()) bar->SetHealth(left);
}

// Passes on the bare multiplier; the owner's damage plays no part in a buff.
void BuffDamageSpell::ApplyTargetEffect(Placeables::Unit& target) { target.BuffDamage(multiplier); }

// Like the three below, adds no fields and only names BaseAOESpell as its base.
BK_REGISTER_TYPE(BlizzardSpell, "BlizzardSpell") { Engine::TypeRegistry::Inherit<BlizzardSpell, BaseAOESpell>(); }
BK_REGISTER_TYPE(SlashSpell, "SlashSpell") { Engine::TypeRegistry::Inherit<SlashSpell, BaseAOESpell>(); }
BK_REGISTER_TYPE(VolleyArrowSpell, "VolleyArrowSpell") { Engine::TypeRegistry::Inherit<VolleyArrowSpell, BaseAOESpell>(); }
BK_REGISTER_TYPE(BuffDamageSpell, "BuffDamageSpell") { Engine::TypeRegistry::Inherit<BuffDamageSpell, BaseAOESpell>(); }

}  // namespace Corvalis::Scripts::Spells
