// The order of one frame. Every engine system hooks into one of these phases;
// the world runs them in this order each Step():
//
//   1. Input        poll the pointer and touches (SDL or scripted)
//   2. Pointer      UI and collider pointer callbacks (down, up, click, drag)
//   3. Start        OnStart of components that have not started yet
//   4. Update       Update of every active, enabled, started component
//   5. Routines     routines waiting for the next frame, game or unscaled
//                   seconds, or a condition
//   6. Animation    animators (clip events call the game) and navigation agents
//   7. LateUpdate   LateUpdate of every active, enabled, started component
//   8. Tweens       tweens advance (scaled and unscaled)
//   9. Destruction  deferred Destroy, then queued scene loads and unloads
//  10. Render       the renderer draws (null renderer headless)
//  11. EndOfFrame   routines waiting for the end of the frame
//
// A Destroy requested anywhere in 1–8 is carried out in 9, so an end-of-frame
// routine sees the object gone.
#pragma once

namespace Engine {

enum class Phase : int {
    Input = 0,
    Pointer,
    Start,
    Update,
    Routines,
    Animation,
    LateUpdate,
    Tweens,
    Destruction,
    Render,
    EndOfFrame,
    Count
};

const char* PhaseName(Phase p) noexcept;

}  // namespace Engine
