// Tween shortcuts for the UI, on top of the generic Tween::To (Tween.h): fades
// and colours of canvas groups and graphics, fill amounts, anchored-position
// moves, size changes and scales of rectangles. Each sets the component it
// animates as the target, so the tween ends quietly when it is destroyed and
// Tween::KillAll(&component) finds it.
//
//   Tweens::Fade(group, 0, 3).SetEase(Ease::OutSine).OnComplete([this] { NextWave(); });
//   Tweens::FillAmount(cooldown, 0, seconds).SetEase(Ease::Linear);
#pragma once

#include "engine/tween/TransformTweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"

namespace Engine::Tweens {

// Alpha of a canvas group or a graphic's colour (RGB kept).
Tween Fade(CanvasGroup& group, float alpha, float seconds);
Tween Fade(Graphic& graphic, float alpha, float seconds);
// The whole colour, alpha included.
Tween ColorTo(Graphic& graphic, const Color& to, float seconds);
Tween FillAmount(Image& image, float to, float seconds);

// Anchored position (canvas units).
Tween AnchorPos(UIRect& rect, const Vector2& to, float seconds);
Tween AnchorPosX(UIRect& rect, float to, float seconds);
Tween AnchorPosY(UIRect& rect, float to, float seconds);
Tween SizeDelta(UIRect& rect, const Vector2& to, float seconds);
// Local scale of the rectangle's Transform (target: the UIRect).
Tween Scale(UIRect& rect, const Vector3& to, float seconds);
Tween Scale(UIRect& rect, float uniform, float seconds);
Tween PunchScale(UIRect& rect, const Vector3& punch, float seconds, int vibrato = 10, float elasticity = 1);
Tween PunchAnchorPos(UIRect& rect, const Vector2& punch, float seconds, int vibrato = 10, float elasticity = 1);

}  // namespace Engine::Tweens
