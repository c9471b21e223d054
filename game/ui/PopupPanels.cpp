/*
 * Runs the battle canvas's wave display and pause control. The announcement is a chain of
 * callbacks: FadeIn's tween ends in FadeOut, whose tween ends in NextWave, so a break anywhere in
 * it leaves the match waiting. The wave counter is instead checked against the match manager each
 * frame and rewritten on a difference. The pause side is driven by button clicks alone; it freezes
 * time and holds taps under its own Holds::Pause key, and swaps between the pause button, the
 * overlay and the settings panel.
 */
#include "game/ui/PopupPanels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/ui/UITweens.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/Constants.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/ui/SceneLoads.h"

namespace Corvalis::Scripts::UI::PopupPanels {

using Holds = ApplicationCore::Constants::Holds;

namespace {
constexpr float kFadeInSeconds = 0.5f;
constexpr float kFadeOutSeconds = 3.0f;
}  // namespace

// ---- wave display ------------------------------------------------------------------------------

void WavePanel::Init() {
    // Without a manager here the texts keep what they had, and Update leaves the counter alone,
    // since the reference is taken nowhere else in the panel.
    if (!_gameplayManager) _gameplayManager = Managers::GameplayManager::Instance();
    if (Engine::CanvasGroup* timer = _timerCanvasGroup.Get()) timer->alpha = _displayTimer ? 1.0f : 0.0f;
    ChangeWaveInfoText();
}

void WavePanel::ChangeWaveInfoText() {
    const Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) return;
    WriteCounter();
    // The announcement takes the wave uncapped, unlike the counter, and is written only here.
    // Update refreshes the counter alone, so a new announcement text needs a call to this method.
    if (Engine::Text* popup = _wavePopupText.Get()) popup->text = "Wave " + std::to_string(match->GetCurrentWave());
}

void WavePanel::WriteCounter() {
    const Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) return;
    // Never past the limit: the fall of the castle in the last wave counts the wave on.
    _shownMaxWaves = match->WaveLimitInPlay();
    // With a limit of 10 and the manager already at wave 11, this gives 10 and the counter reads
    // "Wave 10 / 10". The two shown values are stored even without a counter text, so Update does
    // not come back here each frame.
    _shownWave = std::min(match->GetCurrentWave(), _shownMaxWaves);
    if (Engine::Text* counter = _waveInfoText.Get())
        counter->text = "Wave " + std::to_string(_shownWave) + " / " + std::to_string(_shownMaxWaves);
}

void WavePanel::FadeIn() {
    Engine::CanvasGroup* group = _popupCanvasGroup.Get();
    // An announcement already within 0.01 of opaque is left alone: no sound, no tween and so no
    // later NextWave from this call.
    if (!group || std::abs(group->alpha - 1.0f) <= 0.01f) return;
    Managers::SoundCues::Play(Managers::SoundCue::WaveAnnounced);
    // The callback holds a Ref, not a bare this: a panel destroyed during the fade resolves to
    // null and the chain simply ends.
    Engine::Tweens::Fade(*group, 1, kFadeInSeconds).OnComplete([self = Engine::Ref<WavePanel>(this)] {
        if (WavePanel* panel = self.Get()) panel->FadeOut();
    });
}

void WavePanel::FadeOut() {
    Engine::CanvasGroup* group = _popupCanvasGroup.Get();
    // A group already at exactly 0 gets no tween, so NextWave is not reached from this call
    // either.
    if (!group || group->alpha == 0) return;
    Engine::Tweens::Fade(*group, 0, kFadeOutSeconds).OnComplete([self = Engine::Ref<WavePanel>(this)] {
        if (WavePanel* panel = self.Get()) panel->NextWave();
    });
}

void WavePanel::NextWave() {
    if (Managers::GameplayManager* match = _gameplayManager.Get()) match->NextWave();
}

// The wave is compared after the same cap that WriteCounter applies. At wave 11 of 10 both sides
// are 10 and nothing is rewritten; comparing the raw wave would rebuild the text every frame from
// then on.
void WavePanel::Update() {
    // The panel starts before the match manager has set the wave limit; a
    // limit raised later (a limit wave) shows at once too.
    if (const Managers::GameplayManager* match = _gameplayManager.Get();
        match && (std::min(match->GetCurrentWave(), match->WaveLimitInPlay()) != _shownWave ||
                  match->WaveLimitInPlay() != _shownMaxWaves))
        WriteCounter();
    // With the timer off, _timer does not advance either, so it counts only the time during which
    // _displayTimer was set.
    if (!_displayTimer) return;
    _timer += Engine::Time::frameDelta();
    DisplayTime(_timer);
}

void WavePanel::DisplayTime(float timeToDisplay) {
    Engine::Text* label = _timerText.Get();
    if (!label) return;
    // The added second makes the display start at "00:01". For 64.5 the sum is 65.5: 65.5 / 60
    // floors to 1 and the remainder 5.5 to 5, giving "01:05".
    const float s = timeToDisplay + 1;
    char text[32];
    // Minutes are not wrapped into hours: from 100 minutes on the field simply widens to three
    // digits, which the buffer has room for.
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(std::floor(s / 60)),
                  static_cast<int>(std::floor(std::fmod(s, 60.0f))));
    label->text = text;
}

// Only authored fields are listed; the match manager, the running time and the shown numbers are
// filled in while playing.
void WavePanel::RegisterFields(Engine::TypeBuilder<WavePanel>& t) {
    t.Field("_displayTimer", &WavePanel::_displayTimer)
        .Field("_popupCanvasGroup", &WavePanel::_popupCanvasGroup)
        .Field("_timerCanvasGroup", &WavePanel::_timerCanvasGroup)
        .Field("_timerText", &WavePanel::_timerText)
        .Field("_waveInfoText", &WavePanel::_waveInfoText)
        .Field("_wavePopupText", &WavePanel::_wavePopupText);
}

BK_REGISTER_TYPE(WavePanel, "WavePanel") { WavePanel::RegisterFields(t); }

// ---- pause control -----------------------------------------------------------------------------

void PausePanel::OnStart() {
    // Every button is optional: one left empty is skipped, and its action is then not reachable by
    // a click. Each listener attached here needs its counterpart in OnDestroy.
    if (Engine::Button* b = _pauseButton.Get()) Attach<&PausePanel::OnPauseClick>(b->onClick, this);
    if (Engine::Button* b = _resumeButton.Get()) Attach<&PausePanel::OnResumeClick>(b->onClick, this);
    if (Engine::Button* b = _settingsButton.Get()) Attach<&PausePanel::OnSettingsClick>(b->onClick, this);
    if (Engine::Button* b = _settingsBackButton.Get()) Attach<&PausePanel::OnSettingsBackClick>(b->onClick, this);
    if (Engine::Button* b = _menuButton.Get()) Attach<&PausePanel::OnMenuClick>(b->onClick, this);
    if (Engine::SceneObject* overlay = _pausePanel.Get()) overlay->SetActiveFlag(false);
    if (Engine::SceneObject* settings = _settingsPanel.Get()) settings->SetActiveFlag(false);
}

// Takes off the same method and object pairs that OnStart attached, so a button that outlives the
// panel does not call into a destroyed object.
void PausePanel::OnDestroy() {
    if (Engine::Button* b = _pauseButton.Get()) b->onClick.RemoveListener<&PausePanel::OnPauseClick>(this);
    if (Engine::Button* b = _resumeButton.Get()) b->onClick.RemoveListener<&PausePanel::OnResumeClick>(this);
    if (Engine::Button* b = _settingsButton.Get()) b->onClick.RemoveListener<&PausePanel::OnSettingsClick>(this);
    if (Engine::Button* b = _settingsBackButton.Get()) b->onClick.RemoveListener<&PausePanel::OnSettingsBackClick>(this);
    if (Engine::Button* b = _menuButton.Get()) b->onClick.RemoveListener<&PausePanel::OnMenuClick>(this);
}

void PausePanel::OnPauseClick() {
    // The pause's own freeze and hold: what a lesson froze or held before stays so after the resume.
    Engine::Time::Freeze(Holds::Pause);
    if (Managers::InputManager* input = Managers::InputManager::Instance()) input->HoldTaps(Holds::Pause);
    // Hiding the pause button keeps a second pause from being clicked while one is in force;
    // OnResumeClick brings it back.
    if (Engine::Button* b = _pauseButton.Get()) b->gameObject()->SetActiveFlag(false);
    if (Engine::SceneObject* overlay = _pausePanel.Get()) overlay->SetActiveFlag(true);
}

// Undoes OnPauseClick under the same key. It hides the settings panel as well as the overlay, so
// resuming leaves neither on screen whichever was open.
void PausePanel::OnResumeClick() {
    Engine::Time::Thaw(Holds::Pause);
    if (Managers::InputManager* input = Managers::InputManager::Instance()) input->ReleaseTaps(Holds::Pause);
    if (Engine::Button* b = _pauseButton.Get()) b->gameObject()->SetActiveFlag(true);
    if (Engine::SceneObject* overlay = _pausePanel.Get()) overlay->SetActiveFlag(false);
    if (Engine::SceneObject* settings = _settingsPanel.Get()) settings->SetActiveFlag(false);
}

void PausePanel::OnSettingsClick() {
    Engine::SceneObject* settings = _settingsPanel.Get();
    // Checked before the overlay is hidden: without a settings panel the click changes nothing,
    // and the player keeps the overlay with its resume button.
    if (!settings) return;
    if (Engine::SceneObject* overlay = _pausePanel.Get()) overlay->SetActiveFlag(false);
    settings->SetActiveFlag(true);
}

void PausePanel::OnSettingsBackClick() {
    if (Engine::SceneObject* settings = _settingsPanel.Get()) settings->SetActiveFlag(false);
    if (Engine::SceneObject* overlay = _pausePanel.Get()) overlay->SetActiveFlag(true);
}

void PausePanel::OnMenuClick() {
    // The battle is left: whatever froze it (the pause, a lesson) thaws, and the menu runs at normal speed.
    Engine::Time::ThawAll();
    SceneLoads::LoadSceneByName(ApplicationCore::Constants::Scenes::MainMenu);
}

void PausePanel::RegisterFields(Engine::TypeBuilder<PausePanel>& t) {
    t.Field("_pauseButton", &PausePanel::_pauseButton)
        .Field("_resumeButton", &PausePanel::_resumeButton)
        .Field("_settingsButton", &PausePanel::_settingsButton)
        .Field("_menuButton", &PausePanel::_menuButton)
        .Field("_pausePanel", &PausePanel::_pausePanel)
        .Field("_settingsPanel", &PausePanel::_settingsPanel)
        .Field("_settingsBackButton", &PausePanel::_settingsBackButton);
}

BK_REGISTER_TYPE(PausePanel, "PausePanel") { PausePanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::PopupPanels
