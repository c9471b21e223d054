// CanvasGroup: alpha and pointer behaviour for a whole subtree of UI objects.
//
// Nested groups multiply their alphas and AND their flags, unless a group sets
// `ignoreParentGroups`, which starts the chain afresh at that group. An alpha
// of 0 hides but does not let touches through: that is `blocksPointer`, so an
// invisible overlay still eats taps until it is told not to.
#pragma once

#include "engine/core/SceneObject.h"

namespace Engine {

class CanvasGroup final : public Behaviour<CanvasGroup> {
public:
    float alpha = 1.0f;           // 0..1, multiplies every graphic below
    bool interactable = true;     // controls below accept clicks, drags and value changes
    bool blocksPointer = true;   // graphics below can be hit by the pointer
    bool ignoreParentGroups = false;

    // Effective values for an object: the product/AND over the groups on it and
    // its parents (stopping after a group that ignores its parents).
    [[nodiscard]] static float EffectiveAlpha(const SceneObject& object);
    [[nodiscard]] static bool EffectiveInteractable(const SceneObject& object);
    [[nodiscard]] static bool EffectiveBlocksPointer(const SceneObject& object);
};

}  // namespace Engine
