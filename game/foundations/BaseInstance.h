// Singleton managers: one live instance per type, reached through Instance().
//
// Every manager of the game is a component deriving from one of these bases:
//
//   class ManaManager final : public BaseInstance<ManaManager> { … };              // lives with its scene
//   class DeckManager : public BaseInstanceDontDestroy<DeckManager> { … };         // lives for the run
//
// The slot of a type holds a weak handle, so a destroyed manager reads as
// none. `Instance()` returns the slot when it is live; otherwise it searches
// the loaded scenes for an active component of the type and stores what it
// finds, warning "<type> Instance NOT READY!" when there is none.
//
// The creation step registers the component, or refuses it when another live
// instance already holds the slot: the copy warns "<type> - Duplicate
// Instance destroyed!", is deactivated at once and its whole object is
// destroyed at the end of the frame. A refused copy must do nothing of its
// own — no loads, no subscriptions, no reads — or it would start work that
// later calls a destroyed object. So managers do not override OnCreate (it is
// final here); they put their creation work in `OnInstanceCreated()`, which
// runs only for the copy that was kept, right after registration. Likewise
// `OnInstanceDestroyed()` runs only when a kept instance is destroyed.
// Because a refused copy is deactivated before its OnEnabled, it never gets
// OnEnabled, OnStart or Update either, nor do the rest of its object's components.
//
// A lookup that runs before a manager's own creation step (another object's
// creation step reading Instance) finds the manager through the search; its
// creation step then finds itself registered and keeps itself.
//
// Persistent managers (`BaseInstanceDontDestroy`) detach from their parent and
// move to the set of objects kept across scene changes — a refused copy too,
// and it disappears at the end of the frame all the same. Replacing all
// scenes destroys the old scene's objects (emptying their slots) before the
// new scene's creation steps run, so the managers of a reloaded scene
// register afresh instead of refusing themselves.
//
// Messages name the type by its full name, namespace and class joined by
// points ("Corvalis.Scripts.Managers.GameplayManager"), taken from the C++
// name; a manager may define `static constexpr const char* kTypeName` to
// choose it.
#pragma once

#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/core/SceneObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::Utils {

// "A::B::C" of a mangled type name as "A.B.C".
[[nodiscard]] std::string DottedTypeName(const std::type_info& type);

template <class T>
[[nodiscard]] const std::string& InstanceTypeName() {
    static const std::string name = [] {
        if constexpr (requires { T::kTypeName; }) return std::string(T::kTypeName);
        else return DottedTypeName(typeid(T));
    }();
    return name;
}

template <class T>
class BaseInstance : public Engine::Behaviour<T> {
public:
    BaseInstance() = default;

    // The live instance of T, or nullptr (with the NOT READY warning).
    [[nodiscard]] static T* Instance() {
        if (T* live = _instance.Get()) return live;
        _instance = Engine::World::HasCurrent() ? Engine::World::Current().FindFirst<T>() : nullptr;
        if (!_instance && DebugX::Heard()) DebugX::Warning(InstanceTypeName<T>() + " Instance NOT READY!");
        return _instance.Get();
    }

    // Whether this copy won its slot at creation.
    [[nodiscard]] bool IsKeptInstance() const noexcept { return _kept; }

protected:
    // The manager's own creation work; runs once, only for the kept copy,
    // after the singleton step (other objects of the scene may not have been
    // created yet; see SceneObject.h).
    virtual void OnInstanceCreated() {}
    // Runs when a kept instance is destroyed; a refused copy never gets it.
    virtual void OnInstanceDestroyed() {}

    // The singleton step: registers this component, or refuses it as a
    // duplicate (warning, deactivation, deferred destruction of its object).
    // Returns whether it was kept. Overridden only by the scope bases below.
    virtual bool CreateInstance() {
        T* self = static_cast<T*>(this);
        T* current = _instance.Get();
        if (current && current != self) {
            if (DebugX::Heard()) DebugX::Warning(InstanceTypeName<T>() + " - Duplicate Instance destroyed!");
            Engine::SceneObject* object = this->gameObject();
            object->SetActiveFlag(false);  // inert until its destruction at the end of the frame
            Engine::World::Current().Destroy(object);
            return false;
        }
        _instance = self;
        if (DebugX::Heard()) DebugX::Success(InstanceTypeName<T>() + " Instance Ready!");
        return true;
    }

private:
    void OnCreate() final {
        _kept = CreateInstance();
        if (_kept) OnInstanceCreated();
    }
    void OnDestroy() final {
        if (_kept) OnInstanceDestroyed();
    }

    static inline Engine::Ref<T> _instance;
    bool _kept = false;
};

// A manager that lives for the run: the first copy created stays until the
// application ends; every copy a later scene brings is removed on arrival.
template <class T>
class BaseInstanceDontDestroy : public BaseInstance<T> {
protected:
    bool CreateInstance() final {
        const bool kept = BaseInstance<T>::CreateInstance();
        // Refused copies are moved too; they are destroyed at the end of the frame.
        Engine::World::Current().KeepAcrossScenes(this->gameObject());  // detaches it to a root first
        return kept;
    }
};

// A singleton registered under a base type and read as a derived one.
template <class TBase>
class BaseCastedInstance : public BaseInstance<TBase> {
public:
    // The instance as U; nullptr when there is none. Throws std::bad_cast when
    // the registered instance is not a U (a programming error of the caller).
    template <class U>
    [[nodiscard]] static U* CastedInstance() {
        static_assert(std::is_base_of_v<TBase, U>, "CastedInstance converts to a type derived from the base");
        TBase* instance = BaseInstance<TBase>::Instance();
        if (!instance) return nullptr;
        if (U* cast = dynamic_cast<U*>(instance)) return cast;
        throw std::bad_cast();
    }
};

}  // namespace Corvalis::Scripts::Utils
