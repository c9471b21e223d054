/*
 * Combines the groups above an object into one value by walking from the object to its root. The
 * three queries share ForEachGroup and differ only in what they gather; with no enabled group they
 * give 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

namespace Engine {

namespace {
template <class F>
void ForEachGroup(const SceneObject& object, F f) {
    for (const SceneObject* o = &object; o; o = o->parentObject()) {
        auto* g = o->Get<CanvasGroup>();
        if (g && g->enabled()) {
            // The group is counted before its ignoreParentGroups is looked at, so it cuts off its
            // parents but not itself.
            if (!f(*g)) return;
            if (g->ignoreParentGroups) return;
        }
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float a = 1;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        a *= g.alpha;
        return true;
    });
    return a;
}

bool CanvasGroup::EffectiveInteractable(const SceneObject& object) {
    bool v = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        v = v && g.interactable;
        // Returning the result ends the walk at the first false, which no parent could turn back.
        return v;
    });
    return v;
}

bool CanvasGroup::EffectiveBlocksPointer(const SceneObject& object) {
    bool v = true;
    ForEachGroup(object, [&](const CanvasGroup& g) {
        v = v && g.blocksPointer;
        return v;
    });
    return v;
}

}  // namespace Engine
