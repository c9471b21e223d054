// Listener lists of the UI controls (a button's onClick, a slider's
// onValueChanged, a scroll view's onValueChanged): the engine's one event type
// (engine/core/Event.h). Bound to a component method a listener ends with the
// component (a panel destroyed mid-battle is never called); a lambda bound to
// an owner ends with the owner. Copies of a control (cloned templates) start
// with no listeners: listeners are wired by code after creation, never authored.
#pragma once

#include "engine/core/Event.h"

namespace Engine {

template <class... Args>
using UIEvent = Event<Args...>;

}  // namespace Engine
