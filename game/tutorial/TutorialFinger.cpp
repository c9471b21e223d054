/*
 * Animates the hand image of the tutorial finger with tweens on unscaled time, or writes the value
 * directly when the duration is 0 or less. OnCreate records the image's resting pose, which
 * ResetFingerImageRectTransform later writes back through the same three change methods that
 * callers use. Tap, press and release share `_isTouching`, which their tween callbacks update.
 * Without an image the public operations do nothing.
 */
#include "game/tutorial/TutorialFinger.h"

#include <cmath>

#include "engine/core/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITweens.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::Managers {

namespace {

// fmod keeps the sign of its input: 725 gives 5, but -90 stays -90 and needs the added turn to
// become 270.
float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0) wrapped += 360.0f;
    // A tiny negative remainder such as -0.000001 rounds to exactly 360 once 360 is added in
    // float, so it is folded to 0 to keep the range half-open.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}

}  // namespace

void TutorialFinger::OnCreate() {
    _canvas = gameObject()->Get<Engine::Canvas>();
    _rectTransform = gameObject()->Get<Engine::UIRect>();
    if (!_canvas || !_rectTransform)
        Utils::DebugX::Error(gameObject()->Path() + ": TutorialFinger needs a Canvas and a UIRect on its object");
    Engine::UIRect* image = _imageRect.Get();
    if (!image) {
        Utils::DebugX::Error(gameObject()->Path() + ": TutorialFinger: field \"_imageRect\" is not set; the finger cannot move");
        return;
    }
    // The anchored offset is recorded, not the world position, so the pose stays valid when the
    // finger itself is moved elsewhere.
    _defaultImageAnchoredPosition = {image->anchorOffset.x, image->anchorOffset.y, 0};
    _defaultImageScale = image->transform().localScale;
    const Engine::Vector3 euler = image->transform().localEulerAngles();
    _defaultImageRotation = {WrapDegrees(euler.x), WrapDegrees(euler.y), WrapDegrees(euler.z)};
}

Engine::UIRect* TutorialFinger::ImageRect() const { return _imageRect.Get(); }

void TutorialFinger::SingleTap() {
    Engine::UIRect* image = _imageRect.Get();
    if (!image) return;
    // Set before the tween starts, so a Touch called during the tap is refused; the kill callback
    // opens it again.
    _isTouching = true;
    const Engine::Vector3 punch(-_punchForce);
    // One vibration, no elasticity: the image shrinks once and springs back.
    Engine::Tweens::PunchScale(*image, punch, _punchDuration, 1, 0)
        .SetUnscaledTime()
        .SetOwner(this)
        .OnKill([this] { _isTouching = false; });
}

void TutorialFinger::Touch() {
    Engine::UIRect* image = _imageRect.Get();
    if (!image || _isTouching) return;
    // An absolute scale, not a factor on the current one: a force of 0.1 shrinks the image to 0.9
    // whatever its scale was.
    const float pressed = 1 - _touchForce;
    if (_touchDuration <= 0) {
        image->transform().localScale = Engine::Vector3(pressed);
        _isTouching = true;
        return;
    }
    // The flag changes only on completion, so a ReleaseTouch that comes while the image is still
    // shrinking returns without effect.
    Engine::Tweens::Scale(*image, pressed, _touchDuration)
        .SetUnscaledTime()
        .SetOwner(this)
        .OnComplete([this] { _isTouching = true; });
}

void TutorialFinger::ReleaseTouch() {
    Engine::UIRect* image = _imageRect.Get();
    if (!image || !_isTouching) return;
    if (_tapDuration <= 0) {
        image->transform().localScale = Engine::Vector3(1);
        _isTouching = false;
        return;
    }
    // The target is scale 1, not the recorded default. The flag stays set while the image grows
    // back, so a new Touch has to wait for this tween to end.
    Engine::Tweens::Scale(*image, 1.0f, _tapDuration)
        .SetUnscaledTime()
        .SetOwner(this)
        .OnKill([this] { _isTouching = false; });
}

void TutorialFinger::ChangeImagePosition(const Engine::Vector3& newPosition, float duration) {
    Engine::UIRect* image = _imageRect.Get();
    if (!image) return;
    const Engine::Vector2 to(newPosition.x, newPosition.y);
    if (duration <= 0) {
        image->anchorOffset = to;
        return;
    }
    Engine::Tweens::AnchorPos(*image, to, duration).SetUnscaledTime();
}

void TutorialFinger::ChangeImageRotation(const Engine::Vector3& newRotation, float duration) {
    Engine::UIRect* image = _imageRect.Get();
    if (!image) return;
    Engine::Transform& t = image->transform();
    if (duration <= 0) {
        t.SetLocalEulerAngles(newRotation);
        return;
    }
    // This generic tween works through a getter and a setter and knows no image, so SetTarget
    // names it; StopImageTweens finds tweens by that target. The lambdas hold a reference to the
    // image's transform, which must outlive them.
    Engine::Tween::RotateTo([&t] { return t.localRotation; }, [&t](Engine::Quaternion q) { t.localRotation = q; },
                            newRotation, duration, Engine::RotateMode::Fast)
        .SetTarget(image)
        .SetUnscaledTime();
}

void TutorialFinger::ChangeImageScale(const Engine::Vector3& newScale, float duration) {
    Engine::UIRect* image = _imageRect.Get();
    if (!image) return;
    if (duration <= 0) {
        image->transform().localScale = newScale;
        return;
    }
    Engine::Tweens::Scale(*image, newScale, duration).SetUnscaledTime();
}

void TutorialFinger::StopImageTweens() {
    if (Engine::UIRect* image = _imageRect.Get()) Engine::Tween::KillAll(image);
}

void TutorialFinger::ResetFingerImageRectTransform() {
    // A change still running would pull the image away from the recorded state again.
    StopImageTweens();
    // Duration 0 takes the direct branch in each call, so the pose is complete on return and no
    // new tween starts.
    ChangeImageScale(_defaultImageScale, 0);
    ChangeImagePosition(_defaultImageAnchoredPosition, 0);
    ChangeImageRotation(_defaultImageRotation, 0);
}

void TutorialFinger::RegisterFields(Engine::TypeBuilder<TutorialFinger>& t) {
    t.Field("_imageRect", &TutorialFinger::_imageRect)
        .Field("_punchForce", &TutorialFinger::_punchForce, Engine::Range{0, 1}, "fraction of the scale")
        .Field("_punchDuration", &TutorialFinger::_punchDuration, Engine::Range{0, 10}, "seconds")
        .Field("_touchForce", &TutorialFinger::_touchForce, Engine::Range{0, 1}, "fraction of the scale")
        .Field("_touchDuration", &TutorialFinger::_touchDuration, Engine::Range{0, 10}, "seconds")
        .Field("_tapDuration", &TutorialFinger::_tapDuration, Engine::Range{0, 10}, "seconds");
}

BK_REGISTER_TYPE(TutorialFinger, "TutorialFinger") { TutorialFinger::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
