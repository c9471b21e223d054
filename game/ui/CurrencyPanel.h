// CurrencyPanel: the player's gold and gems, following every change, in
// short K/M/B texts (1500 shows "1.50K"), each with its icon (a coin, a gem)
// just left of the number however wide the number is. Shown on the battle
// screens and in the main menu. An optional dark plate behind each counter
// (a sibling drawn before the label, anchored as it) hugs the icon and the
// number, so the counters read the same over a snowfield, a meadow's sky or
// amber dust.
//
// A gain counts up from the number shown to the new balance over
// `_countSeconds` of unscaled time (a kill's few coins, a claim's thousands),
// so the player sees the wallet fill; a gain arriving mid-count carries on
// from where the count stands. A spend lands at once: the price is paid now.
#pragma once

#include <cstdint>

#include "engine/core/Fwd.h"
#include "engine/ui/Text.h"
#include "game/foundations/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Engine {
class UIRect;
}

namespace Corvalis::Scripts::UI::SharedPanels {

class CurrencyPanel final : public Engine::Behaviour<CurrencyPanel, BaseUIPanel> {
public:
    // Takes the stats manager, follows its changes (once, however often shown) and writes both labels.
    void Init() override;
    void UpdateGoldText();
    void UpdateGemsText();

    // The amounts the labels show now (counting towards the balances).
    [[nodiscard]] int64_t ShownGold() const noexcept { return _gold.shown; }
    [[nodiscard]] int64_t ShownGems() const noexcept { return _gems.shown; }
    [[nodiscard]] bool IsCounting() const noexcept { return _gold.counting || _gems.counting; }
    [[nodiscard]] float CountSeconds() const noexcept { return _countSeconds; }

    static void RegisterFields(Engine::TypeBuilder<CurrencyPanel>& t);

protected:
    void OnDestroy() override;
    void Update() override;

private:
    // One currency's label and its count.
    struct Counter {
        int64_t shown = 0;  // the amount on the label
        int64_t from = 0;   // where the running count started
        int64_t to = 0;     // the balance it counts to
        float elapsed = 0;  // unscaled seconds into the count
        bool counting = false;
        bool known = false;  // the label has shown a balance once (the first lands at once)
    };
    void Follow(Counter& c, int64_t balance);
    // One currency's label with its icon and plate (either may be none).
    struct Display {
        Engine::Text* label;
        Engine::UIRect* icon;
        Engine::UIRect* plate;
    };
    [[nodiscard]] Display GoldDisplay() const { return {_goldText.Get(), _goldIcon.Get(), _goldPlate.Get()}; }
    [[nodiscard]] Display GemsDisplay() const { return {_gemText.Get(), _gemIcon.Get(), _gemPlate.Get()}; }
    void Step(Counter& c, float dt, const Display& d);
    static void Write(const Counter& c, const Display& d);

    Engine::Ref<Managers::PlayerStatsManager> _playerStatsManager;  // taken in Init
    Engine::Ref<Engine::Text> _goldText;                            // authored
    Engine::Ref<Engine::Text> _gemText;                             // authored
    Engine::Ref<Engine::Text> _leadershipText;                      // authored; its content is the scene's, never written
    Engine::Ref<Engine::UIRect> _goldIcon;                          // authored, optional: a child of the gold label
    Engine::Ref<Engine::UIRect> _gemIcon;                           // authored, optional: a child of the gems label
    Engine::Ref<Engine::UIRect> _goldPlate;                         // authored, optional: behind the gold label, anchored as it
    Engine::Ref<Engine::UIRect> _gemPlate;                          // authored, optional: behind the gems label, anchored as it
    float _countSeconds = 1.0f;                                     // unscaled seconds a gain counts up, >= 0 (0 = at once)

    Counter _gold;
    Counter _gems;
};

}  // namespace Corvalis::Scripts::UI::SharedPanels
