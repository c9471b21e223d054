// Scheduler record of one started routine (internal to the world).
#pragma once

#include <coroutine>
#include <functional>

#include "engine/core/Frame.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Engine {

class Component;

struct RoutineState {
    uint64_t id = 0;
    Ref<Component> owner;
    Routine root;                    // owns the outermost frame; children live inside it
    std::coroutine_handle<> leaf;    // innermost frame, the one to resume
    WaitKind kind = WaitKind::None;
    double wakeAt = 0;
    int64_t frameParked = 0;
    FrameStep stepParked = FrameStep::PollInput;
    std::function<bool()> until;
    bool finished = false;
    bool stopped = false;
    bool running = false;
};

}  // namespace Engine
