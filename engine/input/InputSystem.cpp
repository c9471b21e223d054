/*
 * Turns SDL events, scripted gestures or a recording into pointer state that holds still for a
 * frame: touches, button flags and the primary position. Live events go to _queue and gestures to
 * _script, one entry per frame. In the PollInput step, Run retires last frame's state, then
 * ApplyQueued adds due recorded events and one script entry to the queue and applies what it may;
 * the rest stays queued. _touches and _fingers are parallel: index i means the same pointer in
 * both, so they must grow and shrink together.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <set>

#include "engine/core/Screen.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {

// Keys that tell pointers apart in the queue: the left mouse button is a
// finger of its own, the other buttons are keys too, scripted fingers live in
// a range SDL finger ids do not reach in practice.
constexpr int64_t kMouseKeyBase = INT64_MIN;         // + button
// Scripted finger 3 gets the key 2^62 + 3. ClearScript relies on this range to tell scripted
// fingers from real ones.
constexpr int64_t kScriptKeyBase = int64_t(1) << 62;  // + finger number

// These kinds change whether a pointer is down, so ApplyQueued lets one through per pointer and
// frame. Moves are not limited.
bool IsTransition(PointerEventKind k) {
    return k == PointerEventKind::Down || k == PointerEventKind::Up || k == PointerEventKind::Cancel;
}

// Scales window coordinates to screen pixels and flips y, since SDL counts from the top. With an
// 800x600 window and a 1600x1200 screen, (200, 150) becomes (400, 900). Without video, a known
// window or a usable size, the scale stays 1.
Vector2 WindowToScreen(uint32_t windowId, float x, float y) {
    float sx = 1, sy = 1;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            if (ww > 0 && wh > 0) {
                sx = float(Screen::width()) / float(ww);
                sy = float(Screen::height()) / float(wh);
            }
        }
    }
    return {x * sx, float(Screen::height()) - y * sy};
}

}  // namespace

InputSystem::InputSystem() {
    _touches.reserve(10);
    _fingers.reserve(10);
}

InputSystem::~InputSystem() = default;

// GetSystem creates the system on first use, so each world has its own input state.
InputSystem& InputSystem::Get() { return World::Current().GetSystem<InputSystem>(); }

// A mouse event is keyed by its button and ignores source; other pointers are keyed by source
// alone.
int64_t InputSystem::Key(const PointerEvent& e) noexcept {
    return e.mouse ? kMouseKeyBase + e.button : e.source;
}

// ---- sources ---------------------------------------------------------------------------------

void InputSystem::Feed(const PointerEvent& event) { _queue.push_back(event); }

// Events must be sorted by frame: ApplyQueued stops at the first one that is not due, so an
// earlier frame behind it would be held up. Input still queued or scripted is dropped.
void InputSystem::Replay(std::vector<TimedEvent> events) {
    _replay = std::move(events);
    _replayNext = 0;
    _replaying = true;
    _queue.clear();
    _script.clear();
}

void InputSystem::HandleSdlEvent(const SDL_Event& ev) {
    if (_replaying) return;  // the recording plays; the mouse over the window does not
    PointerEvent e;
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID) return;  // the finger events count, not SDL's copy
            int button;
            switch (ev.button.button) {
                case SDL_BUTTON_LEFT: button = 0; break;
                case SDL_BUTTON_RIGHT: button = 1; break;
                case SDL_BUTTON_MIDDLE: button = 2; break;
                default: return;
            }
            e.kind = ev.type == SDL_MOUSEBUTTONDOWN ? PointerEventKind::Down : PointerEventKind::Up;
            e.mouse = true;
            e.button = button;
            e.position = WindowToScreen(ev.button.windowID, float(ev.button.x), float(ev.button.y));
            break;
        }
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) return;
            e.kind = PointerEventKind::Move;
            e.mouse = true;
            // Motion shares the left button's key, so a move that follows a postponed press or
            // release waits with it and the order is kept.
            e.button = 0;
            e.position = WindowToScreen(ev.motion.windowID, float(ev.motion.x), float(ev.motion.y));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            e.kind = ev.type == SDL_FINGERDOWN ? PointerEventKind::Down
                     : ev.type == SDL_FINGERUP ? PointerEventKind::Up
                                               : PointerEventKind::Move;
            e.source = int64_t(ev.tfinger.fingerId);
            // Keeps a real finger out of the scripted range: an id of 2^62 + 5 becomes 5.
            if (e.source >= kScriptKeyBase) e.source &= (kScriptKeyBase - 1);
            // SDL gives finger positions as fractions of the window with y downwards, hence the
            // scaling and the 1 - y.
            e.position = {ev.tfinger.x * float(Screen::width()), (1.0f - ev.tfinger.y) * float(Screen::height())};
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Every pointer the system had goes away.
                for (const Finger& f : _fingers) {
                    PointerEvent c;
                    c.kind = PointerEventKind::Cancel;
                    c.mouse = f.mouse;
                    c.source = f.source;
                    c.position = f.last;
                    _queue.push_back(c);
                }
                // Starts at 1 because button 0 is held through an entry in _fingers, which the
                // loop above cancels. The other buttons have no touch, so a plain Up releases
                // them.
                for (int b = 1; b < kButtons; ++b) {
                    if (!_held[b]) continue;
                    PointerEvent c;
                    c.kind = PointerEventKind::Up;
                    c.mouse = true;
                    c.button = b;
                    c.position = _pointer;
                    _queue.push_back(c);
                }
            }
            // Returns instead of breaking, because e was never filled in and must not reach the
            // queue.
            return;
        default: return;
    }
    _queue.push_back(e);
}

// Adds a script entry of its own, so consecutive calls play in consecutive frames. QueueFrame is
// the way to make several fingers act in the same frame.
void InputSystem::PressAt(Vector2 screen, int finger) {
    _scriptPositions[finger] = screen;
    PointerEvent e;
    e.kind = PointerEventKind::Down;
    e.source = kScriptKeyBase + finger;
    e.position = screen;
    _script.push_back({e});
}

void InputSystem::MoveTo(Vector2 screen, int finger) {
    _scriptPositions[finger] = screen;
    PointerEvent e;
    e.kind = PointerEventKind::Move;
    e.source = kScriptKeyBase + finger;
    e.position = screen;
    _script.push_back({e});
}

void InputSystem::Release(int finger) {
    PointerEvent e;
    e.kind = PointerEventKind::Up;
    e.source = kScriptKeyBase + finger;
    auto it = _scriptPositions.find(finger);
    // Lifts where the script last put this finger, so the release adds no movement of its own.
    e.position = it != _scriptPositions.end() ? it->second : Vector2(0, 0);
    _script.push_back({e});
}

// Takes frames + 2 script entries: the press, the moves and the release. From x = 0 to 100 in 4
// frames, the moves land on 25, 50, 75 and 100. A count below 1 is raised to 1, which also avoids
// dividing by zero.
void InputSystem::Swipe(Vector2 from, Vector2 to, int frames, int finger) {
    frames = std::max(1, frames);
    PressAt(from, finger);
    for (int i = 1; i <= frames; ++i) MoveTo(from + (to - from) * (float(i) / float(frames)), finger);
    Release(finger);
}

void InputSystem::Tap(Vector2 screen, int finger) {
    PressAt(screen, finger);
    Release(finger);
}

void InputSystem::Wait(int frames) {
    // An empty entry still uses up one frame when ApplyQueued pops it.
    for (int i = 0; i < frames; ++i) _script.emplace_back();
}

// For events not from the mouse, source is a plain finger number on entry and is moved into the
// scripted range here. The position is remembered so that a later Release lifts at the right
// place.
void InputSystem::QueueFrame(std::vector<PointerEvent> events) {
    for (auto& e : events) {
        if (e.mouse) continue;
        const int finger = static_cast<int>(e.source);
        e.source = kScriptKeyBase + finger;
        if (e.kind != PointerEventKind::Up && e.kind != PointerEventKind::Cancel) _scriptPositions[finger] = e.position;
    }
    _script.push_back(std::move(events));
}

// Dropping the script could leave its fingers down for good, so those still listed are lifted
// together in the next script entry. Mouse and real fingers are left alone.
void InputSystem::ClearScript() {
    _script.clear();
    std::vector<PointerEvent> lifts;
    for (const Finger& f : _fingers) {
        if (f.mouse || f.source < kScriptKeyBase) continue;
        PointerEvent e;
        e.kind = PointerEventKind::Up;
        e.source = f.source;
        e.position = f.last;
        lifts.push_back(e);
    }
    if (!lifts.empty()) _script.push_back(std::move(lifts));
}

// Forgets pointers at once, without reporting them as lifted or their buttons as released. The
// replay and the _mouseSeen flag are kept.
void InputSystem::Reset() {
    _queue.clear();
    _script.clear();
    _scriptPositions.clear();
    _touches.clear();
    _fingers.clear();
    for (int b = 0; b < kButtons; ++b) _down[b] = _held[b] = _up[b] = false;
    _pointer = _pointerDelta = _pointerAtFrameStart = Vector2(0, 0);
}

// ---- the frame -------------------------------------------------------------------------------------

void InputSystem::Run(FrameStep step) {
    if (step != FrameStep::PollInput) return;
    BeginFrame();
    ApplyQueued();
    // Measured from frame start to end, so a primary finger landing elsewhere counts as movement:
    // from (10, 10) to a press at (300, 10) gives (290, 0), while that touch's own delta is zero.
    _pointerDelta = _pointer - _pointerAtFrameStart;
}

void InputSystem::BeginFrame() {
    // Ended touches were listed for one full frame and go now. Walking backwards keeps the
    // remaining indices valid while erasing from both lists.
    for (size_t i = _touches.size(); i-- > 0;) {
        if (_touches[i].state == TouchState::Lifted || _touches[i].state == TouchState::Lost) {
            _touches.erase(_touches.begin() + long(i));
            _fingers.erase(_fingers.begin() + long(i));
        }
    }
    for (Touch& t : _touches) {
        t.state = TouchState::Held;
        t.deltaPosition = Vector2(0, 0);
    }
    // Down and up last one frame; _held carries over until a release.
    for (int b = 0; b < kButtons; ++b) _down[b] = _up[b] = false;
    _pointerAtFrameStart = _pointer;
}

void InputSystem::ApplyQueued() {
    const int64_t frame = Time::frameCount();
    // Each recorded event took effect in its frame, so none of them waits here: they apply in the order recorded.
    while (_replayNext < _replay.size() && _replay[_replayNext].frame <= frame) _queue.push_back(_replay[_replayNext++].event);
    // One entry per frame, placed behind events already waiting, which keeps a finger's postponed
    // release ahead of its next press.
    if (!_script.empty()) {
        for (const PointerEvent& e : _script.front()) _queue.push_back(e);
        _script.pop_front();
    }
    if (_queue.empty()) return;
    // Per pointer, the first press or release of the frame applies; from the
    // second one on, that pointer's events wait for the next frame, in order.
    std::set<int64_t> transitioned;
    // Once a pointer is blocked, its moves wait too. Down, Move, Up, Down fed together give Down
    // and Move in this frame, Up in the next and the second Down in the one after.
    std::set<int64_t> blocked;
    std::deque<PointerEvent> waiting;
    for (const PointerEvent& e : _queue) {
        const int64_t key = Key(e);
        if (blocked.count(key)) {
            waiting.push_back(e);
            continue;
        }
        if (IsTransition(e.kind)) {
            if (transitioned.count(key)) {
                blocked.insert(key);
                waiting.push_back(e);
                continue;
            }
            transitioned.insert(key);
        }
        // Reports the frame in which the event is applied, not the one in which it was fed. The
        // callback must not call Feed, since adding to _queue would break this loop's iteration.
        if (onApplied) onApplied({frame, e});
        switch (e.kind) {
            case PointerEventKind::Down: ApplyDown(e); break;
            case PointerEventKind::Move:
            case PointerEventKind::Hover: ApplyMove(e); break;
            case PointerEventKind::Up: ApplyUp(e, false); break;
            case PointerEventKind::Cancel: ApplyUp(e, true); break;
        }
    }
    // What waited becomes the queue, ahead of anything fed later.
    _queue.swap(waiting);
}

// With fingers 0 and 2 listed this returns 1. A finger lifted this frame is still listed, so its
// number is not reused before the next frame.
int InputSystem::FreeFingerId() const {
    for (int id = 0;; ++id) {
        bool used = false;
        for (const Finger& f : _fingers) used = used || f.fingerId == id;
        if (!used) return id;
    }
}

void InputSystem::ApplyDown(const PointerEvent& e) {
    if (e.mouse) _mouseSeen = true;
    if (e.mouse && e.button != 0) {
        // The range check guards the arrays, and a repeated press of a held button is ignored, so
        // it does not report going down twice.
        if (e.button > 0 && e.button < kButtons && !_held[e.button]) {
            _down[e.button] = true;
            _held[e.button] = true;
        }
        return;
    }
    const int64_t key = Key(e);
    for (const Finger& f : _fingers)
        if (f.source == key && f.mouse == e.mouse) return;  // already down
    // A primary finger lifted this frame still counts, so another finger pressed in the same frame
    // cannot take over button 0 while its release is being shown.
    bool havePrimary = false;
    for (const Finger& f : _fingers) havePrimary = havePrimary || f.primary;
    Finger f;
    f.source = key;
    f.mouse = e.mouse;
    f.fingerId = FreeFingerId();
    f.primary = !havePrimary;
    f.last = e.position;
    Touch t;
    t.fingerId = f.fingerId;
    t.position = t.rawPosition = e.position;
    t.state = TouchState::Pressed;
    t.frameDelta = Time::unscaledFrameDelta();
    _fingers.push_back(f);
    _touches.push_back(t);
    if (f.primary) {
        _down[0] = true;
        _held[0] = true;
        _pointer = e.position;
    }
}

void InputSystem::ApplyMove(const PointerEvent& e) {
    if (e.mouse) _mouseSeen = true;
    const int64_t key = Key(e);
    for (size_t i = 0; i < _fingers.size(); ++i) {
        Finger& f = _fingers[i];
        if (f.source != key || f.mouse != e.mouse) continue;
        Touch& t = _touches[i];
        // A move after the release in the same frame is dropped, so the touch and the pointer stay
        // where the finger was lifted.
        if (t.state == TouchState::Lifted || t.state == TouchState::Lost) return;
        // Adds up over the frame: moves from 100 to 104 and then 110 give 10.
        t.deltaPosition += e.position - t.position;
        // A touch that began this frame stays Pressed even if it also moved, so readers do not
        // miss its start.
        if (t.position != e.position && t.state != TouchState::Pressed) t.state = TouchState::Moved;
        t.position = e.position;
        t.frameDelta = Time::unscaledFrameDelta();
        f.last = e.position;
        if (f.primary) _pointer = e.position;
        return;
    }
    // A mouse moving with no finger of its own down: the hover position, when no finger leads.
    if (e.mouse) {
        bool havePrimary = false;
        for (const Finger& f : _fingers) havePrimary = havePrimary || f.primary;
        if (!havePrimary) _pointer = e.position;
    }
}

void InputSystem::ApplyUp(const PointerEvent& e, bool cancel) {
    if (e.mouse && e.button != 0) {
        // A release counts only if the button was held, so a stray one reports nothing.
        if (e.button > 0 && e.button < kButtons && _held[e.button]) {
            _up[e.button] = true;
            _held[e.button] = false;
        }
        return;
    }
    const int64_t key = Key(e);
    for (size_t i = 0; i < _fingers.size(); ++i) {
        Finger& f = _fingers[i];
        if (f.source != key || f.mouse != e.mouse) continue;
        Touch& t = _touches[i];
        if (t.state == TouchState::Lifted || t.state == TouchState::Lost) return;
        t.deltaPosition += e.position - t.position;
        t.position = e.position;
        // The touch stays listed with its final state until the next BeginFrame removes it.
        t.state = cancel ? TouchState::Lost : TouchState::Lifted;
        t.frameDelta = Time::unscaledFrameDelta();
        f.last = e.position;
        // A cancelled primary pointer also reports button 0 as going up, so code that reads only
        // buttons sees the press end.
        if (f.primary) {
            _up[0] = true;
            _held[0] = false;
            _pointer = e.position;
        }
        return;
    }
}

// ---- state -------------------------------------------------------------------------------------------

bool InputSystem::ButtonDown(int b) const noexcept { return b >= 0 && b < kButtons && _down[b]; }
bool InputSystem::ButtonHeld(int b) const noexcept { return b >= 0 && b < kButtons && _held[b]; }
bool InputSystem::ButtonUp(int b) const noexcept { return b >= 0 && b < kButtons && _up[b]; }

}  // namespace Engine
