// CurrencyPanel: the player's gold and gems, following every change, in
// short K/M/B texts (1500 shows "1.50K"). Shown on the battle screens and
// in the main menu.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/ui/Text.h"
#include "game/foundations/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI::SharedPanels {

class CurrencyPanel final : public Engine::Behaviour<CurrencyPanel, BaseUIPanel> {
public:
    // Takes the stats manager, follows its changes (once, however often shown) and writes both labels.
    void Init() override;
    void UpdateGoldText();
    void UpdateGemsText();

    static void RegisterFields(Engine::TypeBuilder<CurrencyPanel>& t);

protected:
    void OnDestroy() override;

private:
    Engine::Ref<Managers::PlayerStatsManager> _playerStatsManager;  // taken in Init
    Engine::Ref<Engine::Text> _goldText;                            // authored
    Engine::Ref<Engine::Text> _gemText;                             // authored
    Engine::Ref<Engine::Text> _leadershipText;                      // authored; its content is the scene's, never written
};

}  // namespace Corvalis::Scripts::UI::SharedPanels
