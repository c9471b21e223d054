// Object identity and weak handles.
//
// Every scene object and component derives from Object. An Object carries a
// shared life block; `Ref<T>` holds that block and reads as none the moment the
// object is destroyed (after deferred destruction has run, not when Destroy is
// merely requested). Refs never own: scenes own objects, objects own components.
#pragma once

#include <cstdint>
#include <memory>

namespace Engine {

struct LifeBlock {
    bool alive = true;
};

class Object {
public:
    Object();
    // A copy is a new object with a new identity and life.
    Object(const Object&);
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();

    // Creation order, unique for the run; used to break ties deterministically.
    [[nodiscard]] uint64_t InstanceId() const noexcept { return _instanceId; }
    [[nodiscard]] const std::shared_ptr<LifeBlock>& Life() const noexcept { return _life; }
    [[nodiscard]] bool IsAlive() const noexcept { return _life->alive; }

    // Marks the object dead for every Ref; called by the world just before deletion.
    void MarkDestroyed() noexcept { Die(); }

    // Counts the objects that have died in the run: refs checked while this
    // stays the same still hold.
    [[nodiscard]] static uint64_t deaths() noexcept { return _deaths; }

private:
    void Die() noexcept {
        if (_life->alive) ++_deaths;
        _life->alive = false;
    }
    static inline uint64_t _deaths = 0;

    uint64_t _instanceId;
    std::shared_ptr<LifeBlock> _life;
};

// Weak handle: `Get()` is nullptr once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _ptr(target), _life(target ? target->Life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : _ptr(other.Get()), _life(_ptr ? _ptr->Life() : nullptr) {}

    [[nodiscard]] T* Get() const noexcept { return (_life && _life->alive) ? _ptr : nullptr; }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    // Identity of what was referenced, alive or not (for listener equality).
    [[nodiscard]] const void* Identity() const noexcept { return _ptr; }

    void Reset() noexcept { _ptr = nullptr; _life.reset(); }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) noexcept { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.Get() == nullptr; }

private:
    T* _ptr = nullptr;
    std::shared_ptr<LifeBlock> _life;
};

}  // namespace Engine
