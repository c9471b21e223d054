// The battle canvas's always-present widgets: the wave display and the pause control.
//
// WavePanel keeps the wave counter, the optional match timer and the wave
// announcement. The announcement paces the match: after a won wave it fades
// in (0.5 s), fades out (3 s), and only then asks the match manager for the
// next wave. Its group must be authored transparent, or the fade-in is skipped
// and the next wave never starts.
//
// PausePanel stops game time (time scale 0), holds the battlefield's taps
// and shows its overlay; resume lifts only that freeze and hold, so the time
// scale and locks in force before the pause come back (a lesson's freeze
// among them). Its settings button shows the settings panel in the overlay's
// place; the panel's back button returns. Menu leaves the battle for the main
// menu (which starts running: every scene change thaws the clock).
#pragma once

#include "engine/core/Fwd.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/foundations/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI::PopupPanels {

class WavePanel final : public Engine::Behaviour<WavePanel, BaseUIPanel> {
public:
    // Takes the match manager if missing, shows or hides the timer, writes the texts.
    void Init() override;
    // Counter "Wave {0} / {1}" with the current wave (never past the limit) and
    // the limit this match plays to; announcement "Wave {0}" with the current wave.
    void ChangeWaveInfoText();
    void FadeIn();
    void FadeOut();
    void NextWave();
    // "{mm}:{ss}" of `timeToDisplay` + 1 second.
    void DisplayTime(float timeToDisplay);

    static void RegisterFields(Engine::TypeBuilder<WavePanel>& t);

protected:
    void Update() override;

private:
    void WriteCounter();

    Engine::Ref<Managers::GameplayManager> _gameplayManager;  // taken in Init if missing
    bool _displayTimer = false;                               // show and run the match timer
    Engine::Ref<Engine::CanvasGroup> _popupCanvasGroup;       // authored, transparent: the announcement
    Engine::Ref<Engine::CanvasGroup> _timerCanvasGroup;       // authored: the match timer
    Engine::Ref<Engine::Text> _timerText;                     // authored
    Engine::Ref<Engine::Text> _waveInfoText;                  // authored: the permanent counter
    Engine::Ref<Engine::Text> _wavePopupText;                 // authored: the announcement's text
    float _timer = 0;                                         // seconds shown by the timer; never reset
    int _shownWave = 0;                                       // what the counter shows
    int _shownMaxWaves = 0;
};

class PausePanel final : public Engine::Behaviour<PausePanel, BaseUIPanel> {
public:
    void OnPauseClick();
    void OnResumeClick();
    // Swaps the pause overlay for the settings panel, and back.
    void OnSettingsClick();
    void OnSettingsBackClick();
    // Leaves the battle for the main menu, at normal speed.
    void OnMenuClick();

    static void RegisterFields(Engine::TypeBuilder<PausePanel>& t);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    Engine::Ref<Engine::Button> _pauseButton;     // authored
    Engine::Ref<Engine::Button> _resumeButton;    // authored
    Engine::Ref<Engine::Button> _settingsButton;  // authored
    Engine::Ref<Engine::Button> _menuButton;      // authored
    Engine::Ref<Engine::SceneObject> _pausePanel;  // authored: the pause overlay
    Engine::Ref<Engine::SceneObject> _settingsPanel;     // authored: the settings shown in its place
    Engine::Ref<Engine::Button> _settingsBackButton;     // authored: back to the overlay
};

}  // namespace Corvalis::Scripts::UI::PopupPanels
