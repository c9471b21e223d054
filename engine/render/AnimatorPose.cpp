#include "engine/render/AnimatorPose.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UISystem.h"

namespace Engine {

void ResolveRendererLookups(MeshRenderer& r) {
    r.cachedOutline = r.gameObject()->GetInParent<Outline>();
    r.cachedAnimator = r.gameObject()->GetInParent<Animator>();
    r.lookupsDone = true;
}

void ReadAnimatorPose(MeshRenderer& r, PoseInput& pose) {
    const Animator* a = r.cachedAnimator.Get();
    if (!a || !a->isEnabledInScene()) return;
    const AnimationClip* clip = a->currentClip();
    // The clip's pose name says what to draw; its name or the state's name
    // serve when content leaves it out.
    if (clip && !clip->pose.empty())
        pose.action = PoseActionForClip(clip->pose);
    else if (clip)
        pose.action = PoseActionForClip(clip->name);
    else
        pose.action = PoseActionForClip(a->currentStateName());
    if (pose.action == PoseAction::Idle && clip && clip->pose.empty())
        pose.action = PoseActionForClip(a->currentStateName());
    // A fall holds once played through; everything else repeats.
    pose.phase =
        pose.action == PoseAction::Die ? static_cast<float>(std::min(a->normalizedTime(), 2.0)) : a->clipPhase();
}

const UIDrawList* CurrentUIDrawList() {
    const UISystem* ui = UISystem::Find();
    return ui ? &ui->drawList() : nullptr;
}

}  // namespace Engine
