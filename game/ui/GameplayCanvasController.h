// GameplayCanvasController: the battle canvas.
//
// It shows the hand panel while the battle runs and, one second of game time
// after a castle falls, the victory or the defeat panel (ShowEndPanel). Beside
// its panels it keeps the wave display and the pause control, which ShowPanel
// never hides. After every won wave it starts the wave announcement, whose
// fade-out starts the next wave (WavePanel).
//
// The panels are authored one field per type; a type left empty is not
// registered, and showing it reports so and shows nothing.
#pragma once

#include <string_view>

#include "engine/core/Fwd.h"
#include "game/foundations/Fwd.h"
#include "game/placeables/Placeable.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI::PopupPanels {
class PausePanel;
class WavePanel;
}  // namespace Corvalis::Scripts::UI::PopupPanels

namespace Corvalis::Scripts::UI::GameplayPanels {
enum class GameplayPanelType { Start = 0, Gameplay = 1, LevelComplete = 2, Defeat = 3 };
[[nodiscard]] std::string_view GameplayPanelTypeName(GameplayPanelType type) noexcept;
}  // namespace Corvalis::Scripts::UI::GameplayPanels

namespace Corvalis::Scripts::UI {

class GameplayCanvasController final : public Engine::Behaviour<GameplayCanvasController, BaseCanvasController> {
public:
    using GameplayPanelType = GameplayPanels::GameplayPanelType;

    // Hides every registered panel, then shows `type`'s after `delay` seconds of game time.
    void ShowPanel(GameplayPanelType type, float delay);
    // The panel authored for the type, or none.
    [[nodiscard]] BaseUIPanel* GetPanel(GameplayPanelType type) const;
    // The end screen for the side whose castle fell: victory for Opponent, defeat for Player.
    void ShowEndPanel(Placeables::Placeable::Faction faction);
    // The wave announcement after a won wave.
    void ShowPopupPanel();

    static void RegisterFields(Engine::TypeBuilder<GameplayCanvasController>& t);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    Engine::Ref<Managers::GameplayManager> _gameplayManager;  // taken when first activated
    Engine::Ref<BaseUIPanel> _startPanel;                     // authored, each optional
    Engine::Ref<BaseUIPanel> _gameplayPanel;
    Engine::Ref<BaseUIPanel> _levelCompletePanel;
    Engine::Ref<BaseUIPanel> _defeatPanel;
    Engine::Ref<PopupPanels::WavePanel> _wavePanel;           // authored; never hidden by ShowPanel
    Engine::Ref<PopupPanels::PausePanel> _pausePanel;         // authored
};

}  // namespace Corvalis::Scripts::UI
