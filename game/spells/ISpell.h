// ISpell: what a merged unit casts on its next blow.
#pragma once

namespace Corvalis::Scripts::Placeables {
class Unit;
}

namespace Corvalis::Scripts::Interfaces {

class ISpell {
public:
    virtual ~ISpell() = default;
    // The caster's side and damage are taken at the cast; the owner may be
    // destroyed before the spell's hits land.
    virtual void Cast(Placeables::Unit* owner) = 0;
};

}  // namespace Corvalis::Scripts::Interfaces
