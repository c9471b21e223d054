// A member that a component's copy (a clone of a template or of a live object)
// does not take over: the copy starts with a fresh, value-initialised T.
//
// Components are cloned through their copy constructor (Behaviour<T>); wrapping
// live state in NotCloned keeps the authored fields copied by the default copy
// constructor while the clone starts out of any crowd, with no mesh.
#pragma once

namespace Engine {

template <class T>
class NotCloned {
public:
    NotCloned() = default;
    NotCloned(const NotCloned&) : _value() {}
    NotCloned& operator=(const NotCloned&) { return *this; }

    T* operator->() noexcept { return &_value; }
    const T* operator->() const noexcept { return &_value; }
    T& operator*() noexcept { return _value; }
    const T& operator*() const noexcept { return _value; }

private:
    T _value{};
};

}  // namespace Engine
