#include "engine/render/AnimatorPose.h"

#include "engine/render/MeshRenderer.h"

namespace Engine {

void ResolveRendererLookups(MeshRenderer& r) {
    r.cachedOutline = r.gameObject()->GetComponentInParent<Outline>();
    r.lookupsDone = true;
}

void ReadAnimatorPose(MeshRenderer&, PoseInput&) {}

const UIDrawList* CurrentUIDrawList() { return nullptr; }

}  // namespace Engine
