// Interfaces that concern placeables. No class implements them: a unit has
// its own CastSpell, and pressing and dragging units use the pointer handlers
// directly. They stay as the names other code may be written against.
#pragma once

#include "engine/ui/PointerEvents.h"

namespace Corvalis::Scripts::Interfaces {

// Something that casts an area spell on its blow.
class IUnit {
public:
    virtual ~IUnit() = default;
    virtual void CastSpell() = 0;
};

// A marker for what takes a press, a drag and a release.
class IPointer : public Engine::PointerDownHandler, public Engine::DragHandler, public Engine::PointerUpHandler {};

}  // namespace Corvalis::Scripts::Interfaces
