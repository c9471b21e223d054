// Easing curves: how a tween's progress (0 at the start, 1 at the end) maps to
// how far its value has gone.
//
// The set (Robert Penner's easing equations): linear; in, out and in-out of
// sine, quad, cubic, quart, quint, expo, circ, back, elastic and bounce; and
// custom curves through `Tween::SetEase(std::function)`. "In" starts slow, "out" ends slow. Back
// overshoots by `overshoot` (default 1.70158); elastic swings with
// `amplitude` (default 1.70158, values below 1 act as 1) and `period` as a
// fraction of the duration (0 = 0.3, or 0.45 for in-out). Every curve gives 0
// at 0 and 1 at 1; back and elastic leave [0, 1] in between.
#pragma once

namespace Engine {

enum class Ease : int {
    Unset = 0,  // the tween takes Tween::defaultEase (out-quad unless changed)
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    Count
};

inline constexpr float kDefaultOvershoot = 1.70158f;

// Eased progress for linear progress t in [0, 1] (values outside are clamped).
// `overshootOrAmplitude` is back's overshoot and elastic's amplitude; `period`
// is elastic's period as a fraction of the duration (0 = the curve's default).
[[nodiscard]] float EaseValue(Ease ease, float t, float overshootOrAmplitude = kDefaultOvershoot,
                              float period = 0) noexcept;

// "OutBounce" and so on; "Unset" for out-of-range values.
[[nodiscard]] const char* EaseName(Ease ease) noexcept;
// Parses a name as EaseName writes it (content uses it); false when unknown.
bool ParseEase(const char* name, Ease& out) noexcept;

}  // namespace Engine
