#include "game/ui/feedback/RefusedFeedback.h"

#include "engine/core/SceneObject.h"
#include "engine/tween/TransformTweens.h"
#include "game/effects/SoundCues.h"

namespace Corvalis::Scripts::UI {

namespace {
int g_count = 0;
}  // namespace

void RefusedFeedback::Play(Engine::SceneObject& control, bool sound) {
    ++g_count;
    // Completed, a running wiggle leaves the control at rest, so the new one starts from there.
    Engine::Tween::KillAll(&control, true);
    Engine::Tweens::PunchRotation(control.transform(), {0, 0, kWiggleDegrees}, kWiggleSeconds, 8, 0.6f)
        .SetUnscaledTime(true);
    if (sound) Managers::SoundCues::Play(Managers::SoundCue::Refused);
}

int RefusedFeedback::Count() noexcept { return g_count; }

}  // namespace Corvalis::Scripts::UI
