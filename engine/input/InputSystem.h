// The input service of the world: collects pointer events from the live SDL
// source and from the scripted source and turns them into the frame state
// that Input (Input.h) reads, once a frame in the PollInput step.
//
// Live source: the platform loop calls HandleSdlEvent for every SDL event
// before it steps the world; mouse events SDL made from touches are ignored
// (the touches themselves count), window coordinates become pixels with the
// origin bottom-left.
//
// Scripted source: each call queues one frame of input, played one per frame
// in order from the next PollInput step on (a Swipe queues several). Tests and
// the autoplay drive the game through it, through the same paths as a person:
//
//   auto& in = InputSystem::Get();
//   in.PressAt({360, 400});              // frame 1: finger 0 down
//   in.MoveTo({360, 600});               // frame 2: it moves
//   in.Release();                        // frame 3: it lifts
//   in.Swipe({100, 100}, {100, 300}, 5); // press, 5 moves, release: 7 frames
//
// Events from both sources for the same finger meet in one queue; per finger
// at most one press or release takes effect in a frame, the rest waits.
//
// Recording and replay: `onApplied` hears every event in the frame it takes
// effect; `Replay` gives back such a list, each event taking effect in its
// frame again, while the live source is shut out, so the same seed plays the
// same game.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "engine/core/World.h"
#include "engine/input/Input.h"

union SDL_Event;

namespace Engine {

enum class PointerEventKind { Down, Move, Up, Cancel, Hover };

// One raw pointer event in screen pixels (origin bottom-left).
struct PointerEvent {
    PointerEventKind kind = PointerEventKind::Move;
    int64_t source = 0;  // finger identity of the source (SDL finger id, script finger number)
    bool mouse = false;  // from the mouse (button says which), else a finger
    int button = 0;      // mouse button 0 left, 1 right, 2 middle
    Vector2 position{0, 0};
};

class InputSystem final : public System {
public:
    InputSystem();
    ~InputSystem() override;

    // The system of the current world (made on first use).
    [[nodiscard]] static InputSystem& Get();

    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::PollInput}; }
    void Run(FrameStep step) override;

    // ---- live source -------------------------------------------------------------
    // Feeds one SDL event (mouse buttons and motion, finger down/up/motion,
    // focus loss); others are ignored. Safe to call without a window.
    void HandleSdlEvent(const SDL_Event& event);
    // Feeds a raw event, as if it came from a device (for platform code and tests).
    void Feed(const PointerEvent& event);

    // ---- scripted source (one frame per call) -----------------------------------------
    void PressAt(Vector2 screen, int finger = 0);
    void MoveTo(Vector2 screen, int finger = 0);
    // Lifts the finger where it last was.
    void Release(int finger = 0);
    // Press at `from`, `frames` moves ending at `to` (>= 1), release at `to`.
    void Swipe(Vector2 from, Vector2 to, int frames, int finger = 0);
    // Press now, release in the next frame.
    void Tap(Vector2 screen, int finger = 0);
    // Frames with no scripted input.
    void Wait(int frames);
    // Several events in one scripted frame (multi-touch).
    void QueueFrame(std::vector<PointerEvent> events);
    [[nodiscard]] bool ScriptPending() const noexcept { return !_script.empty(); }
    [[nodiscard]] size_t ScriptFramesLeft() const noexcept { return _script.size(); }
    // Drops queued script frames and lifts every finger in the next frame.
    void ClearScript();

    // ---- recording and replay ----------------------------------------------------------
    struct TimedEvent {
        int64_t frame = 0;  // Time::frameCount() of the PollInput step it took effect in
        PointerEvent event;
    };
    // Called with every event as it takes effect (both sources).
    std::function<void(const TimedEvent&)> onApplied;
    // Plays `events` (in frame order) back, each in its frame, from the next
    // PollInput step on; live events are ignored from now on.
    void Replay(std::vector<TimedEvent> events);
    [[nodiscard]] bool Replaying() const noexcept { return _replaying; }

    // ---- state (what Input reads) ---------------------------------------------------------
    [[nodiscard]] bool ButtonDown(int button) const noexcept;
    [[nodiscard]] bool ButtonHeld(int button) const noexcept;
    [[nodiscard]] bool ButtonUp(int button) const noexcept;
    [[nodiscard]] Vector2 PointerPosition() const noexcept { return _pointer; }
    [[nodiscard]] Vector2 PointerDelta() const noexcept { return _pointerDelta; }
    [[nodiscard]] bool MouseSeen() const noexcept { return _mouseSeen; }
    [[nodiscard]] const std::vector<Touch>& Touches() const noexcept { return _touches; }

    // Forgets every pointer and queued event (scene tests that reuse a world).
    void Reset();

private:
    struct Finger {
        int64_t source = 0;
        bool mouse = false;
        int fingerId = 0;
        bool primary = false;
        Vector2 last{0, 0};
    };
    static constexpr int kButtons = 3;

    void BeginFrame();
    void ApplyQueued();
    bool Apply(const PointerEvent& e, std::vector<int64_t>& transitioned);
    void ApplyDown(const PointerEvent& e);
    void ApplyMove(const PointerEvent& e);
    void ApplyUp(const PointerEvent& e, bool cancel);
    int FreeFingerId() const;
    [[nodiscard]] static int64_t Key(const PointerEvent& e) noexcept;

    // queued events, in arrival order
    std::deque<PointerEvent> _queue;
    // a replay's events and the next one to play
    std::vector<TimedEvent> _replay;
    size_t _replayNext = 0;
    bool _replaying = false;
    // scripted frames, one popped per PollInput step
    std::deque<std::vector<PointerEvent>> _script;
    // last scripted position per script finger (for Release and Swipe)
    std::map<int, Vector2> _scriptPositions;

    std::vector<Touch> _touches;
    std::vector<Finger> _fingers;  // parallel to the down touches (by fingerId)
    bool _down[kButtons] = {};
    bool _held[kButtons] = {};
    bool _up[kButtons] = {};
    Vector2 _pointer{0, 0};
    Vector2 _pointerDelta{0, 0};
    Vector2 _pointerAtFrameStart{0, 0};
    bool _mouseSeen = false;
    double _lastFrameTime = 0;
};

}  // namespace Engine
