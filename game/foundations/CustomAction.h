// The game's event names over the engine's one event type (engine/core/Event.h,
// whose rules the game depends on: order of addition, weak targets, a raise on
// the list as it stood when the raise began, no allocation in steady state).
//
// Managers announce changes through `CustomAction<>` (no argument) and
// `CustomAction<T>` (one argument); placeables keep `ListenerList`s for their
// own notifications (dying, dealing a blow, firing).
#pragma once

#include "engine/core/Event.h"

namespace Corvalis::Scripts::Utils {

// A placeable's notification list: the engine event as it is.
template <class... Args>
using ListenerList = Engine::Event<Args...>;

// The managers' event type. `CustomAction<>` takes no argument and can drop
// every listener at once; `CustomAction<T>` passes one argument and offers no
// remove-all, so a panel cannot silence other listeners of a manager's event.
template <class... Args>
class CustomAction : private Engine::Event<Args...> {
    using Base = Engine::Event<Args...>;

public:
    using typename Base::Listener;
    using Base::AddListener;
    using Base::Contains;
    using Base::Count;
    using Base::Invoke;
    using Base::RemoveListener;

    void RemoveAllListener() noexcept
        requires(sizeof...(Args) == 0)
    {
        Base::RemoveAllListeners();
    }
};

}  // namespace Corvalis::Scripts::Utils
