// UIManager: the health-bar registry on the match manager's object.
//
// It makes a bar (HealthBar.h) for every placeable the match manager sets up,
// moves each bar to its placeable after every frame's updates, and destroys
// it when the placeable leaves the field.
//
// Ownership: bars are objects under the registry's "HealthBarContainer", not
// under their placeables, so a sinking corpse never drags its bar along. The
// registry's list and each placeable's `healthBar` only refer to bars.
#pragma once

#include <vector>

#include "engine/core/SceneObject.h"
#include "game/ui/HealthBar.h"

namespace Engine {
class Template;
template <class T>
class TypeBuilder;
}

namespace Corvalis::Scripts::UI {

class UIManager final : public Engine::Behaviour<UIManager> {
public:
    std::vector<Engine::Ref<HealthBar>> healthBars;          // every live bar, in order of making
    Engine::Ref<Engine::SceneObject> healthBarContainer;      // "HealthBarContainer", made at creation

    UIManager() = default;

    // The template every bar is cloned from (authored; code-built managers set it here).
    [[nodiscard]] Engine::Template* HealthBarPrefab() const noexcept { return _healthBarPrefab; }
    void SetHealthBarPrefab(Engine::Template* prefab) noexcept { _healthBarPrefab = prefab; }

    // Content authors the private field through this.
    static void RegisterFields(Engine::TypeBuilder<UIManager>& t);

    // Makes `p`'s bar at its position under the container and stores it in `p.healthBar`.
    void AddHealthUI(Placeables::ThinkingPlaceable& p);
    // Destroys `p`'s bar and clears `p.healthBar`; a placeable without a bar is left alone.
    void RemoveHealthUI(Placeables::ThinkingPlaceable& p);

protected:
    void OnCreate() override;
    void AfterUpdate() override;
    void OnDestroy() override;

private:
    // Rebuilds _follows when a bar or what it follows may have gone.
    void RefreshFollows();

    Engine::Template* _healthBarPrefab = nullptr;  // authored: a template carrying a HealthBar
    // The bars of healthBars with what they follow, as plain pointers: good
    // while no object has died and the list kept its length, so the walk of
    // every frame touches no handle (a battle has thousands of bars).
    struct Follow {
        HealthBar* bar;
        const Engine::Transform* followed;  // nullptr: gone, the bar stays where it is
        Engine::Vector3 at;                 // where the followed object was last frame
        bool placed;
    };
    std::vector<Follow> _follows;
    uint64_t _followsDeaths = ~uint64_t{0};
    size_t _followsMade = 0;  // bars added or removed, counted
    size_t _followsSeen = ~size_t{0};
};

}  // namespace Corvalis::Scripts::UI
