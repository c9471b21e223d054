// TutorialFinger: the tutorial's animated pointing hand.
//
// The finger is a rectangle on its own canvas with the hand image as a child.
// The tutorial moves the finger's own rectangle onto what is to be touched
// (UIRectOf) and lifts it above other canvases (CanvasOf); the finger
// itself only animates the image: a single tap (a punch of its scale), a
// press and a release, and moves, turns and scales relative to the finger.
//
// Every animation runs on unscaled time, so it plays while the game is
// frozen; a duration of 0 applies the value at once. `_isTouching` guards the
// press-and-release pair: a press during a tap or while pressed is ignored,
// and a release is ignored until a press has completed. The image's position,
// scale and rotation at creation are kept, and ResetFingerImageRectTransform
// returns to them exactly.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Engine {
class Canvas;
class UIRect;
}  // namespace Engine

namespace Corvalis::Scripts::Managers {

class TutorialFinger final : public Engine::Behaviour<TutorialFinger> {
public:
    // Shrinks the image once by `_punchForce` and springs it back over `_punchDuration`.
    void SingleTap();
    // Shrinks the image to 1 - `_touchForce` over `_touchDuration`; pressed once that completes.
    void Touch();
    // Back to full size over `_tapDuration`, only after a completed press.
    void ReleaseTouch();
    // The image's local (anchored) position, Euler angles in degrees and scale, over `duration` seconds.
    void ChangeImagePosition(const Engine::Vector3& newPosition, float duration);
    void ChangeImageRotation(const Engine::Vector3& newRotation, float duration);
    void ChangeImageScale(const Engine::Vector3& newScale, float duration);
    // At once: the scale, position and rotation recorded at creation.
    void ResetFingerImageRectTransform();

    [[nodiscard]] Engine::Canvas* CanvasOf() const noexcept { return _canvas; }
    [[nodiscard]] Engine::UIRect* UIRectOf() const noexcept { return _rectTransform; }
    [[nodiscard]] Engine::UIRect* ImageRect() const;
    [[nodiscard]] bool IsTouching() const noexcept { return _isTouching; }

    static void RegisterFields(Engine::TypeBuilder<TutorialFinger>& t);

protected:
    // Takes the own canvas and rectangle and records the image's state.
    void OnCreate() override;

private:
    friend struct TutorialFingerAuthoring;  // tests build fingers in code

    // Ends the image's running animations, leaving the image where it stands.
    void StopImageTweens();

    // ---- authored ----
    Engine::Ref<Engine::UIRect> _imageRect;  // the hand image, a child of the finger
    float _punchForce = 0.1f;     // fraction of the scale a tap shrinks by, 0..1
    float _punchDuration = 0.2f;  // seconds of a tap, >= 0
    float _touchForce = 0.1f;     // fraction of the scale a press shrinks by, 0..1
    float _touchDuration = 0.2f;  // seconds to press, >= 0
    float _tapDuration = 0.1f;    // seconds to release, >= 0

    // ---- recorded at creation ----
    Engine::Vector3 _defaultImageAnchoredPosition{0, 0, 0};  // canvas units, z 0
    Engine::Vector3 _defaultImageScale{1, 1, 1};
    Engine::Vector3 _defaultImageRotation{0, 0, 0};  // Euler degrees, each in [0, 360)

    // ---- live ----
    bool _isTouching = false;
    Engine::Canvas* _canvas = nullptr;                // own component: lives as long as this one
    Engine::UIRect* _rectTransform = nullptr;  // own component
};

}  // namespace Corvalis::Scripts::Managers
