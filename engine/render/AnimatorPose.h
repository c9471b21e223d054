// Where the renderer meets the other engine services: the animator that
// poses a unit, the outline that marks it, and the UI's draw list.
#pragma once

#include "engine/render/Pose.h"

namespace Engine {

class MeshRenderer;
struct UIDrawList;

// Finds the Animator and Outline on the renderer's object or a parent.
void ResolveRendererLookups(MeshRenderer& r);
// Fills the action and phase from the renderer's animator; leaves `pose` idle without one.
void ReadAnimatorPose(MeshRenderer& r, PoseInput& pose);
// The draw list the UI built this frame, or nullptr when there is no UI.
[[nodiscard]] const UIDrawList* CurrentUIDrawList();

}  // namespace Engine
