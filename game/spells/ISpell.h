// Something a unit casts on its blow: an area spell.
#pragma once

namespace Corvalis::Scripts::Placeables {
class Unit;
}

namespace Corvalis::Scripts::Interfaces {

class ISpell {
public:
    virtual ~ISpell() = default;
    virtual void Cast(Placeables::Unit* owner) = 0;
};

}  // namespace Corvalis::Scripts::Interfaces
