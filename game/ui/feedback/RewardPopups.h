// RewardPopups: the "+N" gold and gems that rise from where an opponent unit fell.
//
// Kills used to fill the wallet with no sign of where the money came from.
// For every kill reward the match manager announces, a gold popup ("+100"
// beside a coin) and a gem popup below it appear over the unit's spot on
// screen, rise and fade over `_seconds` of game time (a paused game holds
// them, as it holds the fight). The popups are made once, when the battle
// starts, `_poolSize` of each; a kill while all are up reuses the oldest.
// A currency whose amount is 0 shows nothing, and a spot behind the camera
// shows nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "game/foundations/Fwd.h"

namespace Engine {
class CanvasGroup;
class Template;
class Text;
class UIRect;
template <class T>
class TypeBuilder;
}  // namespace Engine

namespace Corvalis::Scripts::Managers {
struct KillReward;
}

namespace Corvalis::Scripts::UI {

class RewardPopups final : public Engine::Behaviour<RewardPopups> {
public:
    // Puts up the popups of one reward (the match manager's OnKillRewardPaid).
    void Show(const Managers::KillReward& reward);

    // The texts of the popups up now, gold then gems, oldest first (tests).
    [[nodiscard]] std::vector<std::string> ShownTexts() const;
    // The canvas position a shown popup with this text has now; false when none shows it.
    bool PositionOf(const std::string& text, Engine::Vector2& out) const;

    static void RegisterFields(Engine::TypeBuilder<RewardPopups>& t);

protected:
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

private:
    struct Popup {
        Engine::Ref<Engine::SceneObject> object;
        Engine::Ref<Engine::UIRect> rect;
        Engine::Ref<Engine::CanvasGroup> group;
        Engine::Ref<Engine::Text> amount;
        Engine::Ref<Engine::Text> shadow;  // optional dark copy under it, so it reads over any ground
        Engine::Vector2 start{0};  // canvas units, where it appeared
        float age = 0;             // game seconds since it appeared
        bool up = false;
        uint64_t order = 0;        // when it appeared, for the oldest-first reuse and listing
    };
    void MakePool(Engine::Template* popup, std::vector<Popup>& pool);
    void Put(std::vector<Popup>& pool, int64_t amount, const Engine::Vector2& at);

    // ---- authored ----
    Engine::Template* _goldPopup = nullptr;  // a rectangle with a CanvasGroup, a Text child "Amount" (and "Shadow")
    Engine::Template* _gemPopup = nullptr;   // the same for gems
    int _poolSize = 8;                       // popups of each currency up at once, >= 1
    float _seconds = 1.1f;                   // game seconds a popup lives, > 0
    float _riseDistance = 150;               // canvas units it rises over its life
    float _worldLift = 1.6f;                 // world units above the unit's feet where it starts
    Engine::Vector2 _gemOffset{0, -70};      // canvas units from the gold popup to the gems popup

    // ---- live ----
    Engine::Ref<Managers::GameplayManager> _match;
    std::vector<Popup> _gold;
    std::vector<Popup> _gems;
    uint64_t _shown = 0;  // popups put up so far
};

}  // namespace Corvalis::Scripts::UI
