// Animation events: how a clip's event reaches a method of the game.
//
// A clip event names a function ("DealDamage"). When playback passes the
// event's time, the Animator calls that function on every component of its
// object that has it. A component type makes its methods callable by name
// once, at start-up, next to its field registration:
//
//   BK_ANIMATION_EVENT(ThinkingPlaceable, DealDamage);      // void DealDamage()
//   AnimationEvents::Register<Unit>("Footstep", &Unit::PlayFootstep);
//
// A method registered on a base class is found on every derived component
// (it is called through the base, so virtual overrides run). A component that
// wants to answer events it has not registered (effects, tools) implements
// AnimationEventReceiver instead. Components receive events whether enabled
// or not.
//
// Main thread only; registration normally happens during static start-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/SceneObject.h"

namespace Engine {

// Optional catch-all for components: return true when the event was handled.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual bool OnAnimationEvent(std::string_view function) = 0;
};

class AnimationEvents {
public:
    template <class T>
    static void Register(std::string function, void (T::*method)()) {
        static_assert(std::is_base_of_v<Component, T>, "animation events call components");
        Add(std::move(function), typeid(T), [method](Component& c) -> bool {
            if (T* t = dynamic_cast<T*>(&c)) {
                (t->*method)();
                return true;
            }
            return false;
        });
    }

    // Calls `function` on every component of `object` that has it, in component
    // order; returns how many were called (0: no component has it).
    static int Invoke(SceneObject& object, std::string_view function);
    // Whether some registered type answers `function` (any object).
    [[nodiscard]] static bool IsRegistered(std::string_view function);

private:
    static void Add(std::string function, std::type_index type, std::function<bool(Component&)> call);
};

#define BK_ANIMATION_EVENT_CONCAT_INNER(a, b) a##b
#define BK_ANIMATION_EVENT_CONCAT(a, b) BK_ANIMATION_EVENT_CONCAT_INNER(a, b)
// Registers `void Type::Method()` as the animation event "Method" at start-up.
#define BK_ANIMATION_EVENT(Type, Method)                                                                   \
    [[maybe_unused]] static const bool BK_ANIMATION_EVENT_CONCAT(bkAnimationEvent_, __LINE__) = [] {       \
        ::Engine::AnimationEvents::Register<Type>(#Method, &Type::Method);                 \
        return true;                                                                       \
    }()

}  // namespace Engine
