// Listeners bound as (target, member function).
//
// Two delegates are equal when they call the same method on the same target.
// The target is held weakly: once it is destroyed the delegate is "dead", is
// never called, and event lists drop it on their next raise.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/Object.h"

namespace Engine {

template <class Signature>
class Delegate;

template <class R, class... Args>
class Delegate<R(Args...)> {
public:
    using Thunk = R (*)(void* target, const Delegate& self, Args... args);

    Delegate() = default;

    // A member function of an Object-derived target, bound weakly. The target
    // is taken as the method's own class, so binding through a derived or a
    // base pointer gives one and the same listener.
    template <auto Method, class T>
    static Delegate Bind(T* target) {
        using Owner = typename MemberClass<decltype(Method)>::type;
        Owner* owner = target;
        Delegate d;
        d._target = owner;
        d._life = target ? static_cast<const Object*>(target)->Life() : nullptr;
        d._thunk = &CallMember<Method>;
        return d;
    }

    // A free function; always alive.
    template <auto Function>
    static Delegate Free() {
        Delegate d;
        d._thunk = [](void*, const Delegate&, Args... a) -> R { return Function(std::forward<Args>(a)...); };
        return d;
    }

    // A callable owned by the delegate, alive while `owner` is (or forever when
    // owner is nullptr). Each call of Lambda makes a distinct identity; keep the
    // returned delegate to remove it again.
    static Delegate Lambda(const Object* owner, std::function<R(Args...)> fn) {
        Delegate d;
        d._callable = std::make_shared<std::function<R(Args...)>>(std::move(fn));
        d._target = d._callable.get();
        d._life = owner ? owner->Life() : nullptr;
        d._thunk = [](void*, const Delegate& self, Args... a) -> R { return (*self._callable)(std::forward<Args>(a)...); };
        return d;
    }

    [[nodiscard]] bool IsBound() const noexcept { return _thunk != nullptr; }
    // Dead: its target has been destroyed. A dead delegate is never called.
    [[nodiscard]] bool IsDead() const noexcept { return _life && !_life->alive; }
    [[nodiscard]] const void* Target() const noexcept { return _target; }

    R operator()(Args... args) const {
        if (!_thunk || IsDead()) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return _thunk(_target, *this, std::forward<Args>(args)...);
    }

    friend bool operator==(const Delegate& a, const Delegate& b) noexcept {
        return a._thunk == b._thunk && a._target == b._target;
    }

private:
    template <class M>
    struct MemberClass;
    template <class F, class C>
    struct MemberClass<F C::*> {
        using type = C;
    };

    // One thunk per method, however the target was typed when bound.
    template <auto Method>
    static R CallMember(void* target, const Delegate&, Args... args) {
        using Owner = typename MemberClass<decltype(Method)>::type;
        return (static_cast<Owner*>(target)->*Method)(std::forward<Args>(args)...);
    }

    void* _target = nullptr;
    std::shared_ptr<LifeBlock> _life;
    Thunk _thunk = nullptr;
    std::shared_ptr<std::function<R(Args...)>> _callable;
};

}  // namespace Engine
