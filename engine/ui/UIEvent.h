// Listener lists of the UI controls (a button's onClick, a slider's
// onValueChanged, a scroll view's onValueChanged).
//
// Listeners are Delegates: bound to a component method they end with the
// component (a panel destroyed mid-battle is never called); a lambda bound to
// an owner ends with the owner. A raise calls the listeners present when it
// began, in the order they were added; listeners may add or remove listeners
// (also themselves) while it runs. Dead listeners are dropped on the next raise.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/Delegate.h"

namespace Engine {

template <class... Args>
class UIEvent {
public:
    using Listener = Delegate<void(Args...)>;

    void AddListener(const Listener& listener) { _listeners.push_back(listener); }
    // A lambda that lives as long as `owner` (nullptr: for the run). Keep the
    // returned delegate to remove it again.
    Listener AddListener(const Object* owner, std::function<void(Args...)> fn) {
        Listener d = Listener::Lambda(owner, std::move(fn));
        _listeners.push_back(d);
        return d;
    }
    // Removes the first listener equal to `listener` (same target and method).
    void RemoveListener(const Listener& listener) {
        for (auto it = _listeners.begin(); it != _listeners.end(); ++it)
            if (*it == listener) {
                _listeners.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { _listeners.clear(); }
    [[nodiscard]] int GetListenerCount() const noexcept { return static_cast<int>(_listeners.size()); }
    [[nodiscard]] bool HasListener(const Listener& listener) const {
        for (const auto& l : _listeners)
            if (l == listener) return true;
        return false;
    }

    void Invoke(Args... args) {
        std::erase_if(_listeners, [](const Listener& l) { return l.IsDead(); });
        if (_listeners.empty()) return;
        // Snapshot: listeners added during the raise wait for the next one.
        _raise.assign(_listeners.begin(), _listeners.end());
        std::vector<Listener> snapshot;
        snapshot.swap(_raise);
        for (const auto& l : snapshot)
            if (!l.IsDead()) l(args...);
        // Keep the buffer for the next raise unless a nested raise took it.
        if (_raise.capacity() < snapshot.capacity()) {
            snapshot.clear();
            _raise.swap(snapshot);
        }
    }

    // Copies of a control (cloned templates) start with no listeners: listeners
    // are wired by code after creation, never authored.
    UIEvent() = default;
    UIEvent(const UIEvent&) {}
    UIEvent& operator=(const UIEvent&) { return *this; }

private:
    std::vector<Listener> _listeners;
    std::vector<Listener> _raise;  // reused snapshot buffer
};

}  // namespace Engine
