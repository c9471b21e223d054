/*
 * Creates a health bar for each placeable handed to it, keeps the bars in one list and moves them
 * after their owners once per frame. The walk runs over _follows, a flat copy of the list holding
 * raw pointers to each bar and its owner's transform. That copy is rebuilt before the walk
 * whenever a bar was added or removed or any engine object died, which is what keeps the raw
 * pointers valid.
 */
#include "game/ui/UIManager.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIRect.h"
#include "game/foundations/DebugX.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Corvalis::Scripts::UI {

using Placeables::ThinkingPlaceable;
using Utils::DebugX;

void UIManager::OnCreate() {
    Engine::SceneObject* container = Engine::World::Current().CreateObject("HealthBarContainer");
    // One world-space canvas holds every bar: the UI lays out and sorts root
    // canvases one by one, and a battle has hundreds of bars.
    container->AddComponent<Engine::UIRect>();
    container->AddComponent<Engine::Canvas>()->renderMode = Engine::RenderMode::WorldSpace;
    healthBarContainer = container;
}

void UIManager::OnDestroy() {
    if (Engine::SceneObject* container = healthBarContainer.Get()) Engine::World::Current().Destroy(container);
}

void UIManager::AddHealthUI(ThinkingPlaceable& p) {
    if (!_healthBarPrefab) {
        DebugX::Error(gameObject()->Path() + ": UIManager has no _healthBarPrefab; " + p.gameObject()->Path() + " gets no health bar");
        return;
    }
    Engine::SceneObject* container = healthBarContainer.Get();
    Engine::SceneObject* clone = Engine::World::Current().CloneObject(
        *_healthBarPrefab, p.transform().position(), Engine::Quaternion(1, 0, 0, 0), container ? &container->transform() : nullptr);
    auto* healthBar = clone->Get<HealthBar>();
    // Checked before anything is recorded, so a template without the component leaves no list
    // entry and no reference on the placeable.
    if (!healthBar) {
        DebugX::Error(gameObject()->Path() + ": the health-bar template has no HealthBar component");
        Engine::World::Current().Destroy(clone);
        return;
    }
    p.healthBar = healthBar;
    healthBar->Initialise(p);
    healthBars.emplace_back(healthBar);
    ++_followsMade;
}

void UIManager::RemoveHealthUI(ThinkingPlaceable& p) {
    HealthBar* healthBar = p.healthBar.Get();
    // The placeable's reference is cleared even when the bar is already dead; its stale list entry
    // is then left for RefreshFollows to erase.
    p.healthBar.Reset();
    if (!healthBar) return;
    auto it = std::find(healthBars.begin(), healthBars.end(), healthBar);
    if (it != healthBars.end()) healthBars.erase(it);
    // The size check alone would miss a removal and an addition in the same frame: 5 bars stay 5,
    // yet _follows would still point at the removed one.
    ++_followsMade;
    Engine::World::Current().Destroy(healthBar->gameObject());
}

void UIManager::RefreshFollows() {
    // Bars destroyed with their scene or by hand drop out here; nothing else reads a dead entry.
    std::erase_if(healthBars, [](const Engine::Ref<HealthBar>& b) { return !b; });
    _follows.clear();
    _follows.reserve(healthBars.capacity());
    for (const Engine::Ref<HealthBar>& b : healthBars) {
        const Engine::SceneObject* followed = b->transformToFollow.Get();
        // placed starts false, so every bar gets one MoveTo after a rebuild; MoveTo itself returns
        // early if the bar is already there.
        _follows.push_back({b.Get(), followed ? &followed->transform() : nullptr, Engine::Vector3(0), false});
    }
    // Both stamps record the state this copy was built from; left old, they would force a rebuild
    // every frame.
    _followsDeaths = Engine::Object::deaths();
    _followsSeen = _followsMade;
}

void UIManager::AfterUpdate() {
    // This has to come before the loop, which dereferences the raw pointers unchecked.
    if (_followsDeaths != Engine::Object::deaths() || _followsSeen != _followsMade || _follows.size() != healthBars.size())
        RefreshFollows();
    // Each bar in list order goes where its placeable stands; one whose placeable
    // stood still is not looked at.
    for (Follow& f : _follows) {
        // A bar whose owner is gone stays where it last stood.
        if (!f.followed) continue;
        const Engine::Vector3 at = f.followed->position();
        // The placed flag matters for an owner standing at the origin, whose position equals the
        // initial f.at of 0 and would otherwise pass as unmoved.
        if (f.placed && at == f.at) continue;
        f.at = at;
        f.placed = true;
        f.bar->MoveTo(at);
    }
}

void UIManager::RegisterFields(Engine::TypeBuilder<UIManager>& t) { t.Field("_healthBarPrefab", &UIManager::_healthBarPrefab); }

BK_REGISTER_TYPE(UIManager, "UIManager") { UIManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
