// Events: ordered listener lists that are raised on a snapshot.
//
// Managers announce changes through `CustomAction<>` (no argument) and
// `CustomAction<T>` (one argument); placeables keep `ListenerList`s for their
// own notifications (dying, dealing a blow, firing). Both follow one set of
// rules, which the game depends on:
//
//   - Listeners run in the order they were added; adding one twice makes it
//     run twice. Removing takes out the last equal occurrence; removing one
//     that is not there changes nothing.
//   - A listener is an engine Delegate bound as (target, member function), so
//     equality is exact and the target is held weakly: a listener whose
//     target has been destroyed is never called, and is dropped from the list
//     at the next raise.
//   - A raise calls the listeners present when it began. Listeners added or
//     removed during a raise take effect from the next raise, so a listener
//     may remove itself (or others) while being called and the rest of that
//     raise still runs.
//
// A raise copies the list into a snapshot buffer owned by the event and
// reused, so the steady state allocates nothing; only a raise of the same
// event from inside its own raise uses a temporary list. The event must
// outlive its raise: owners are components, whose destruction is deferred to
// the end of the frame, so a listener destroying the owner is safe.
//
// A copy of an event starts empty: a clone of a live object must not call the
// listeners of the object it was cloned from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/core/Delegate.h"

namespace Corvalis::Scripts::Utils {

template <class... Args>
class ListenerList {
public:
    using Listener = Engine::Delegate<void(Args...)>;

    ListenerList() = default;
    ListenerList(const ListenerList&) noexcept {}
    ListenerList& operator=(const ListenerList&) noexcept { return *this; }
    ListenerList(ListenerList&&) noexcept = default;
    ListenerList& operator=(ListenerList&&) noexcept = default;

    void AddListener(const Listener& listener) { _listeners.push_back(listener); }
    // `list.AddListener<&Panel::OnWaveFinished>(this)`.
    template <auto Method, class Target>
    void AddListener(Target* target) {
        AddListener(Listener::template Bind<Method>(target));
    }

    void RemoveListener(const Listener& listener) {
        auto last = std::find(_listeners.rbegin(), _listeners.rend(), listener);
        if (last != _listeners.rend()) _listeners.erase(std::next(last).base());
    }
    template <auto Method, class Target>
    void RemoveListener(Target* target) {
        RemoveListener(Listener::template Bind<Method>(target));
    }

    void RemoveAllListeners() noexcept { _listeners.clear(); }

    // Calls every listener present now, in order of addition.
    void Invoke(Args... args) {
        std::erase_if(_listeners, [](const Listener& l) { return l.IsDead(); });
        if (_listeners.empty()) return;
        if (_raising) {
            // Raised from one of its own listeners: the shared buffer is in use.
            const std::vector<Listener> nested = _listeners;
            Call(nested, args...);
            return;
        }
        _raising = true;
        _snapshot.assign(_listeners.begin(), _listeners.end());
        Call(_snapshot, args...);
        _snapshot.clear();  // keeps the capacity, releases the listeners' handles
        _raising = false;
    }

    // Listeners in the list, dead ones included until the next raise drops them.
    [[nodiscard]] std::size_t Count() const noexcept { return _listeners.size(); }
    [[nodiscard]] bool Contains(const Listener& listener) const {
        return std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end();
    }

private:
    static void Call(const std::vector<Listener>& listeners, Args&... args) {
        for (const Listener& l : listeners)
            if (!l.IsDead()) l(args...);
    }

    std::vector<Listener> _listeners;
    std::vector<Listener> _snapshot;
    bool _raising = false;
};

// The managers' event type. `CustomAction<>` takes no argument and can drop
// every listener at once; `CustomAction<T>` passes one argument and offers no
// remove-all, so a panel cannot silence other listeners of a manager's event.
template <class... Args>
class CustomAction : private ListenerList<Args...> {
    using Base = ListenerList<Args...>;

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
