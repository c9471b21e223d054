// Timed routines on C++20 coroutines.
//
// A component method returning `Routine` is a routine; `StartRoutine` runs it
// at once up to its first wait. Waits: `WaitSeconds` (game time),
// `WaitSecondsUnscaled`, `NextFrame`, `EndOfFrame`, `WaitUntil(pred)`, and
// `co_await Other()` to run another routine to its end. A wait begun in frame
// F resumes in a later frame (EndOfFrame: at the end of F itself). Routines
// are resumed in the order they were started; they end with their component.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>

namespace Engine {

struct RoutineState;

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;
        std::coroutine_handle<> parent;

        Routine get_return_object() noexcept;
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) noexcept : _handle(h) {}
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    [[nodiscard]] bool Valid() const noexcept { return static_cast<bool>(_handle); }
    [[nodiscard]] Handle handle() const noexcept { return _handle; }
    Handle Release() noexcept {
        Handle h = _handle;
        _handle = nullptr;
        return h;
    }

    // Awaiting a routine runs it as a child to its end.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() && noexcept;

private:
    Handle _handle;
};

struct Routine::ChildAwaiter {
    Routine child;
    bool await_ready() noexcept { return !child.Valid(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && noexcept { return ChildAwaiter{std::move(*this)}; }

// Identifies a started routine; stays valid (and harmless) after it ends.
struct RoutineHandle {
    uint64_t id = 0;
    [[nodiscard]] bool Valid() const noexcept { return id != 0; }
};

enum class WaitKind { None, NextFrame, Seconds, SecondsUnscaled, EndOfFrame, Until };

struct WaitAwaiterBase {
    bool await_ready() noexcept { return false; }
    void await_resume() noexcept {}
protected:
    static void Park(Routine::Handle h, WaitKind kind, double wakeAt, std::function<bool()> until = {});
};

struct NextFrame : WaitAwaiterBase {
    void await_suspend(Routine::Handle h) { Park(h, WaitKind::NextFrame, 0); }
};
struct EndOfFrame : WaitAwaiterBase {
    void await_suspend(Routine::Handle h) { Park(h, WaitKind::EndOfFrame, 0); }
};
struct WaitSeconds : WaitAwaiterBase {
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds;
    void await_suspend(Routine::Handle h);
};
struct WaitSecondsUnscaled : WaitAwaiterBase {
    explicit WaitSecondsUnscaled(double s) : seconds(s) {}
    double seconds;
    void await_suspend(Routine::Handle h);
};
struct WaitUntil : WaitAwaiterBase {
    explicit WaitUntil(std::function<bool()> p) : pred(std::move(p)) {}
    std::function<bool()> pred;
    void await_suspend(Routine::Handle h) { Park(h, WaitKind::Until, 0, std::move(pred)); }
};

}  // namespace Engine
