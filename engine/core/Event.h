// Events: ordered listener lists that are raised on a snapshot.
//
// One event type for the whole program: the world's scene notices, the
// timeline director's markers, the UI controls' lists and the game's manager
// events (`CustomAction`) and per-placeable lists are all `Event`s, and all
// follow one set of rules:
//
//   - Listeners run in the order they were added; adding one twice makes it
//     run twice. Removing takes out the last equal occurrence; removing one
//     that is not there changes nothing.
//   - A listener is a Delegate bound as (target, member function), so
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
// outlive its raise: owners are components or the world, whose destruction
// is deferred past the raise, so a listener destroying the owner is safe.
//
// A copy of an event starts empty: a clone of a live object must not call the
// listeners of the object it was cloned from.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/core/Delegate.h"

namespace Engine {

template <class... Args>
class Event {
public:
    using Listener = Delegate<void(Args...)>;

    Event() = default;
    Event(const Event&) noexcept {}
    Event& operator=(const Event&) noexcept { return *this; }
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    void AddListener(const Listener& listener) { _listeners.push_back(listener); }
    // `event.AddListener<&Panel::OnWaveFinished>(this)`.
    template <auto Method, class Target>
    void AddListener(Target* target) {
        AddListener(Listener::template Bind<Method>(target));
    }
    // A lambda that lives as long as `owner` (nullptr: for the run). Keep the
    // returned listener to remove it again.
    Listener AddListener(const Object* owner, std::function<void(Args...)> fn) {
        Listener l = Listener::Lambda(owner, std::move(fn));
        AddListener(l);
        return l;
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
        InvokeWhile([] { return true; }, args...);
    }

    // As Invoke, but asks `keepGoing()` after each listener and stops the raise
    // when it says false (the listener ended what the event announces, e.g. a
    // timeline stopped by its marker). Returns false when stopped early.
    template <class KeepGoing>
    bool InvokeWhile(KeepGoing&& keepGoing, Args... args) {
        std::erase_if(_listeners, [](const Listener& l) { return l.IsDead(); });
        if (_listeners.empty()) return true;
        if (_raising) {
            // Raised from one of its own listeners: the shared buffer is in use.
            const std::vector<Listener> nested = _listeners;
            return Call(nested, keepGoing, args...);
        }
        _raising = true;
        _snapshot.assign(_listeners.begin(), _listeners.end());
        const bool finished = Call(_snapshot, keepGoing, args...);
        _snapshot.clear();  // keeps the capacity, releases the listeners' handles
        _raising = false;
        return finished;
    }

    // Listeners in the list, dead ones included until the next raise drops them.
    [[nodiscard]] std::size_t Count() const noexcept { return _listeners.size(); }
    [[nodiscard]] bool Contains(const Listener& listener) const {
        return std::find(_listeners.begin(), _listeners.end(), listener) != _listeners.end();
    }

private:
    template <class KeepGoing>
    static bool Call(const std::vector<Listener>& listeners, KeepGoing& keepGoing, Args&... args) {
        for (const Listener& l : listeners) {
            if (l.IsDead()) continue;
            l(args...);
            if (!keepGoing()) return false;
        }
        return true;
    }

    std::vector<Listener> _listeners;
    std::vector<Listener> _snapshot;
    bool _raising = false;
};

}  // namespace Engine
