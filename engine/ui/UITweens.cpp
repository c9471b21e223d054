/*
 * Builds tweens from a getter that reads the component's current value, a setter that writes each
 * new one, an end value or punch, and a duration. The lambdas hold the component by reference and
 * copy nothing, so they are valid just as long as it lives; SetTarget ties the tween to it for
 * that reason. The returned Tween can be chained further by the caller.
 */
#include "engine/ui/UITweens.h"

namespace Engine::Tweens {

Tween Fade(CanvasGroup& g, float alpha, float seconds) {
    return Tween::To([&g] { return g.alpha; }, [&g](float a) { g.alpha = a; }, alpha, seconds).SetTarget(&g);
}

Tween Fade(Graphic& g, float alpha, float seconds) {
    // Touches w alone, so RGB can be changed elsewhere meanwhile; ColorTo writes all four channels
    // and would compete with this for alpha.
    return Tween::To([&g] { return g.color.w; }, [&g](float a) { g.color.w = a; }, alpha, seconds).SetTarget(&g);
}

Tween ColorTo(Graphic& g, const Color& to, float seconds) {
    return Tween::To([&g] { return g.color; }, [&g](Vector4 c) { g.color = c; }, to, seconds).SetTarget(&g);
}

Tween FillAmount(Image& image, float to, float seconds) {
    // Writes go through SetFillAmount, not straight to the field as in the other setters here.
    return Tween::To([&image] { return image.fillAmount; }, [&image](float v) { image.SetFillAmount(v); }, to, seconds)
        .SetTarget(&image);
}

Tween AnchorPos(UIRect& r, const Vector2& to, float seconds) {
    return Tween::To([&r] { return r.anchorOffset; }, [&r](Vector2 v) { r.anchorOffset = v; }, to, seconds)
        .SetTarget(&r);
}

Tween AnchorPosX(UIRect& r, float to, float seconds) {
    // Leaves y alone, so it can run beside AnchorPosY on the same rectangle.
    return Tween::To([&r] { return r.anchorOffset.x; }, [&r](float v) { r.anchorOffset.x = v; }, to, seconds)
        .SetTarget(&r);
}

Tween AnchorPosY(UIRect& r, float to, float seconds) {
    return Tween::To([&r] { return r.anchorOffset.y; }, [&r](float v) { r.anchorOffset.y = v; }, to, seconds)
        .SetTarget(&r);
}

Tween SizeDelta(UIRect& r, const Vector2& to, float seconds) {
    return Tween::To([&r] { return r.sizeOffset; }, [&r](Vector2 v) { r.sizeOffset = v; }, to, seconds).SetTarget(&r);
}

Tween Scale(UIRect& r, const Vector3& to, float seconds) {
    return Tween::To([&r] { return r.transform().localScale; }, [&r](Vector3 v) { r.transform().localScale = v; }, to,
                     seconds)
        .SetTarget(&r);
}

Tween Scale(UIRect& r, float uniform, float seconds) { return Scale(r, Vector3(uniform), seconds); }

Tween PunchScale(UIRect& r, const Vector3& punch, float seconds, int vibrato, float elasticity) {
    return Tween::Punch([&r] { return r.transform().localScale; }, [&r](Vector3 v) { r.transform().localScale = v; },
                        punch, seconds, vibrato, elasticity)
        .SetTarget(&r);
}

Tween PunchAnchorPos(UIRect& r, const Vector2& punch, float seconds, int vibrato, float elasticity) {
    // Tween::Punch is used with Vector3 values here, so the offset is widened with z = 0 and z is
    // dropped again on writing.
    return Tween::Punch([&r] { return Vector3(r.anchorOffset, 0); },
                        [&r](Vector3 v) { r.anchorOffset = Vector2(v); }, Vector3(punch, 0), seconds, vibrato,
                        elasticity)
        .SetTarget(&r);
}

}  // namespace Engine::Tweens
