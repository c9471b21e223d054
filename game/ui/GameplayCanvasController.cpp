/*
 * Chooses which battle panel is on screen and reacts to the match's events. OnStart opens the
 * gameplay panel and subscribes. A fallen castle then goes through ShowEndPanel to ShowPanel,
 * which hides the panels it knows before showing the chosen one, while a finished wave goes to
 * ShowPopupPanel, which touches the wave panel alone. The match manager is looked up once, so it
 * must exist when OnStart runs or neither event arrives.
 */
#include "game/ui/GameplayCanvasController.h"

#include <string>

#include "engine/core/Fields.h"
#include "game/analytics/BrightkeepEvents.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/ui/PopupPanels.h"

namespace Corvalis::Scripts::UI {

namespace GameplayPanels {
std::string_view GameplayPanelTypeName(GameplayPanelType type) noexcept {
    switch (type) {
        case GameplayPanelType::Start: return "Start";
        case GameplayPanelType::Gameplay: return "Gameplay";
        case GameplayPanelType::LevelComplete: return "LevelComplete";
        case GameplayPanelType::Defeat: return "Defeat";
    }
    // Reached only by a value that no case names, for example one cast from an integer.
    return "Unknown";
}
}  // namespace GameplayPanels

using GameplayPanels::GameplayPanelType;
using Faction = Placeables::Placeable::Faction;

namespace {
constexpr float kEndPanelDelay = 1.0f;  // seconds of game time after a castle falls
}

void GameplayCanvasController::OnStart() {
    ShowPanel(GameplayPanelType::Gameplay, 0);
    if (PopupPanels::WavePanel* wave = _wavePanel.Get()) wave->Init();
    _gameplayManager = Managers::GameplayManager::Instance();
    if (Managers::GameplayManager* match = _gameplayManager.Get()) {
        match->OnCastleDestroyed.AddListener<&GameplayCanvasController::ShowEndPanel>(this);
        match->OnWaveFinished.AddListener<&GameplayCanvasController::ShowPopupPanel>(this);
    }
}

void GameplayCanvasController::OnDestroy() {
    if (Managers::GameplayManager* match = _gameplayManager.Get()) {
        match->OnCastleDestroyed.RemoveListener<&GameplayCanvasController::ShowEndPanel>(this);
        match->OnWaveFinished.RemoveListener<&GameplayCanvasController::ShowPopupPanel>(this);
    }
}

// Null means either an unassigned panel or an unnamed type; ShowPanel treats both as not found.
BaseUIPanel* GameplayCanvasController::GetPanel(GameplayPanelType type) const {
    switch (type) {
        case GameplayPanelType::Start: return _startPanel.Get();
        case GameplayPanelType::Gameplay: return _gameplayPanel.Get();
        case GameplayPanelType::LevelComplete: return _levelCompletePanel.Get();
        case GameplayPanelType::Defeat: return _defeatPanel.Get();
    }
    return nullptr;
}

void GameplayCanvasController::ShowPanel(GameplayPanelType type, float delay) {
    BaseUIPanel* shown = GetPanel(type);
    // Checked before anything is hidden, so a missing panel logs an error and leaves the current
    // one up instead of emptying the screen.
    if (!shown) {
        Utils::DebugX::Error("Current type: " + std::string(GameplayPanels::GameplayPanelTypeName(type)) + " not found!");
        return;
    }
    for (GameplayPanelType each : {GameplayPanelType::Start, GameplayPanelType::Gameplay, GameplayPanelType::LevelComplete,
                                   GameplayPanelType::Defeat})
        if (BaseUIPanel* panel = GetPanel(each)) panel->HideInstant();
    // The others are already hidden, so a delay of 1 leaves none of these panels up for that
    // second, while 0 swaps them within this call.
    shown->ShowDelayed(delay);
}

// The argument is the side whose castle fell, so Opponent leads to the victory panel and Player to
// the defeat panel.
void GameplayCanvasController::ShowEndPanel(Faction faction) {
    switch (faction) {
        case Faction::Opponent: ShowPanel(GameplayPanelType::LevelComplete, kEndPanelDelay); break;
        case Faction::Player:
            ShowPanel(GameplayPanelType::Defeat, kEndPanelDelay);
            // ShowPanel does not wait out its delay, so the wave is read and reported as the
            // castle falls, not when the defeat panel appears.
            if (const Managers::GameplayManager* match = _gameplayManager.Get())
                Managers::BrightkeepEvents::OnPlayerDeath(match->GetCurrentWave());
            break;
        default: break;
    }
}

// Init runs again for each finished wave, after the first run in OnStart, so it has to tolerate
// being repeated.
void GameplayCanvasController::ShowPopupPanel() {
    PopupPanels::WavePanel* wave = _wavePanel.Get();
    if (!wave) return;
    wave->Init();
    wave->FadeIn();
    wave->ChangeWaveInfoText();
}

void GameplayCanvasController::RegisterFields(Engine::TypeBuilder<GameplayCanvasController>& t) {
    t.Field("_startPanel", &GameplayCanvasController::_startPanel)
        .Field("_gameplayPanel", &GameplayCanvasController::_gameplayPanel)
        .Field("_levelCompletePanel", &GameplayCanvasController::_levelCompletePanel)
        .Field("_defeatPanel", &GameplayCanvasController::_defeatPanel)
        .Field("_wavePanel", &GameplayCanvasController::_wavePanel)
        .Field("_pausePanel", &GameplayCanvasController::_pausePanel);
}

BK_REGISTER_TYPE(GameplayCanvasController, "GameplayCanvasController") { GameplayCanvasController::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
