/*
 * Ties the sliders and buttons of a settings panel to GameSettings. On a change, the handler works
 * out the new value, GameSettings stores it, and WriteLabels reads it back, so the labels show
 * what was stored and not what was asked for. Refresh goes the other way, from the store to the
 * controls. No setting is copied into this class, and the listeners last from start to destroy.
 */
#include "game/ui/settings/SettingsControls.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "game/ui/settings/GameSettings.h"

namespace Corvalis::Scripts::UI {

namespace {

std::string Percent(int v) { return std::to_string(v) + "%"; }

}  // namespace

// Needs no listeners to be attached, so it works whether it runs before or after OnStart.
void SettingsControls::OnEnabled() { Refresh(); }

void SettingsControls::OnStart() {
    if (Engine::Slider* s = _musicSlider.Get()) s->onValueChanged.AddListener<&SettingsControls::OnMusicVolumeChanged>(this);
    if (Engine::Slider* s = _soundSlider.Get()) s->onValueChanged.AddListener<&SettingsControls::OnSoundVolumeChanged>(this);
    if (Engine::Button* b = _multisamplingButton.Get()) b->onClick.AddListener<&SettingsControls::OnMultisamplingClick>(this);
    if (Engine::Button* b = _reducedShakeButton.Get()) b->onClick.AddListener<&SettingsControls::OnReducedShakeClick>(this);
    Refresh();
}

// Mirrors OnStart: a listener added there needs its removal here, or a control that outlives this
// object would call into it after its destruction.
void SettingsControls::OnDestroy() {
    if (Engine::Slider* s = _musicSlider.Get()) s->onValueChanged.RemoveListener<&SettingsControls::OnMusicVolumeChanged>(this);
    if (Engine::Slider* s = _soundSlider.Get()) s->onValueChanged.RemoveListener<&SettingsControls::OnSoundVolumeChanged>(this);
    if (Engine::Button* b = _multisamplingButton.Get()) b->onClick.RemoveListener<&SettingsControls::OnMultisamplingClick>(this);
    if (Engine::Button* b = _reducedShakeButton.Get()) b->onClick.RemoveListener<&SettingsControls::OnReducedShakeClick>(this);
}

void SettingsControls::Refresh() {
    // Without notifying: showing the store must not write it back.
    if (Engine::Slider* s = _musicSlider.Get()) s->SetValueWithoutNotify(static_cast<float>(GameSettings::MusicVolume()));
    if (Engine::Slider* s = _soundSlider.Get()) s->SetValueWithoutNotify(static_cast<float>(GameSettings::SoundVolume()));
    // Setting the sliders silently runs no handler, so the labels have to be written here.
    WriteLabels();
}

void SettingsControls::WriteLabels() {
    if (Engine::Text* t = _musicValueText.Get()) t->text = Percent(GameSettings::MusicVolume());
    if (Engine::Text* t = _soundValueText.Get()) t->text = Percent(GameSettings::SoundVolume());
    // The index stays inside the three names because GameSettings turns anything but 1 or 2 into
    // 0.
    if (Engine::Text* t = _multisamplingText.Get()) t->text = kMultisamplingNames[GameSettings::Multisampling()];
    if (Engine::Text* t = _reducedShakeText.Get()) t->text = GameSettings::ReducedShake() ? kOn : kOff;
}

void SettingsControls::OnMusicVolumeChanged(float percent) {
    // Rounds to the nearest percent where a plain cast would cut off: 79.6 becomes 80, not 79.
    GameSettings::SetMusicVolume(static_cast<int>(std::lround(percent)));
    // Only the labels are rewritten; the slider is left where the player has it, even between two
    // whole percents.
    WriteLabels();
}

void SettingsControls::OnSoundVolumeChanged(float percent) {
    GameSettings::SetSoundVolume(static_cast<int>(std::lround(percent)));
    WriteLabels();
}

void SettingsControls::OnMultisamplingClick() {
    // The remainder closes the cycle: 0 gives 1, 1 gives 2, and 2 gives 3 % 3 = 0. An unknown
    // stored value reads as 0, so the next press moves it to 1.
    GameSettings::SetMultisampling((GameSettings::Multisampling() + 1) % 3);
    WriteLabels();
}

void SettingsControls::OnReducedShakeClick() {
    // Flips the stored value, not the label's text, so a change made elsewhere is taken into
    // account.
    GameSettings::SetReducedShake(!GameSettings::ReducedShake());
    WriteLabels();
}

void SettingsControls::RegisterFields(Engine::TypeBuilder<SettingsControls>& t) {
    t.Field("_musicSlider", &SettingsControls::_musicSlider)
        .Field("_musicValueText", &SettingsControls::_musicValueText)
        .Field("_soundSlider", &SettingsControls::_soundSlider)
        .Field("_soundValueText", &SettingsControls::_soundValueText)
        .Field("_multisamplingButton", &SettingsControls::_multisamplingButton)
        .Field("_multisamplingText", &SettingsControls::_multisamplingText)
        .Field("_reducedShakeButton", &SettingsControls::_reducedShakeButton)
        .Field("_reducedShakeText", &SettingsControls::_reducedShakeText);
}

BK_REGISTER_TYPE(SettingsControls, "SettingsControls") { SettingsControls::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
