// Where each kind of unit places its area spell.
#include "engine/core/Fields.h"
#include "game/placeables/ArcherUnit.h"
#include "game/placeables/CavalryUnit.h"
#include "game/placeables/InfantryUnit.h"
#include "game/placeables/MageUnit.h"

namespace Corvalis::Scripts::Placeables {

namespace {
// The w part comes first, so this is the identity rotation.
const Engine::Quaternion kNoTurn(1, 0, 0, 0);

// The target's position, or the caster's own when the target has gone.
Engine::Vector3 TargetPosition(const Unit& caster) {
    // The target is looked up at the moment of the cast, so the spell is placed where the target
    // stands then.
    const ThinkingPlaceable* t = caster.target.Get();
    return t ? t->transform().position() : caster.transform().position();
}
}  // namespace

// The only kind that hands on its own rotation, so its spell is turned the way the unit faces; the
// other three cast unturned.
void InfantryUnit::CastSpell() { CastSpellAt(transform().position(), transform().rotation()); }
void ArcherUnit::CastSpell() { CastSpellAt(TargetPosition(*this), kNoTurn); }
void MageUnit::CastSpell() { CastSpellAt(TargetPosition(*this), kNoTurn); }
// Centred on the caster like the infantry's spell, so it needs no target.
void CavalryUnit::CastSpell() { CastSpellAt(transform().position(), kNoTurn); }

// These registrations add no fields of their own; each only names Unit as its base.
BK_REGISTER_TYPE(InfantryUnit, "InfantryUnit") { Engine::TypeRegistry::Inherit<InfantryUnit, Unit>(); }
BK_REGISTER_TYPE(ArcherUnit, "ArcherUnit") { Engine::TypeRegistry::Inherit<ArcherUnit, Unit>(); }
BK_REGISTER_TYPE(MageUnit, "MageUnit") { Engine::TypeRegistry::Inherit<MageUnit, Unit>(); }
BK_REGISTER_TYPE(CavalryUnit, "CavalryUnit") { Engine::TypeRegistry::Inherit<CavalryUnit, Unit>(); }

}  // namespace Corvalis::Scripts::Placeables
