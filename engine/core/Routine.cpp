/*
 * Connects coroutine frames to the scheduler record, RoutineState. Awaiting a child or parking on
 * a wait moves the record's leaf to the innermost frame, and a finished frame hands control back
 * to its parent. The world only has to resume the leaf.
 */
#include "engine/core/Routine.h"

#include <cassert>

#include "engine/core/Log.h"
#include "engine/core/RoutineState.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Engine {

Routine Routine::promise_type::get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    // A child gives the leaf back and continues its parent directly; the outermost routine marks
    // the record finished and returns to whoever resumed it.
    if (p.parent) {
        if (p.state) p.state->leaf = p.parent;
        return p.parent;
    }
    if (p.state) p.state->finished = true;
    return std::noop_coroutine();
}

// The coroutine then reaches its final suspend, so a waiting parent continues as if the child had
// returned.
void Routine::promise_type::unhandled_exception() noexcept { Log::Error("A routine ended with an exception; it is stopped"); }

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (_handle) _handle.destroy();
        _handle = o._handle;
        o._handle = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (_handle) _handle.destroy();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
    auto& cp = child.handle().promise();
    // The child shares its parent's record, so waits inside it park the whole chain.
    cp.state = parent.promise().state;
    cp.parent = parent;
    if (cp.state) cp.state->leaf = child.handle();
    return child.handle();
}

void WaitAwaiterBase::Park(Routine::Handle h, WaitKind kind, double wakeAt, std::function<bool()> until) {
    RoutineState* st = h.promise().state;
    assert(st && "a routine must be started with StartRoutine before it waits");
    if (!st) return;
    st->leaf = h;
    st->kind = kind;
    st->wakeAt = wakeAt;
    // Frame and step let ResumeRoutines tell a wait begun just now from an older one.
    st->frameParked = Time::frameCount();
    st->stepParked = World::HasCurrent() ? World::Current().CurrentStep() : FrameStep::Update;
    st->until = std::move(until);
}

void WaitSeconds::await_suspend(Routine::Handle h) { Park(h, WaitKind::Seconds, Time::time() + seconds); }
void WaitSecondsUnscaled::await_suspend(Routine::Handle h) {
    Park(h, WaitKind::SecondsUnscaled, Time::unscaledTime() + seconds);
}

}  // namespace Engine
