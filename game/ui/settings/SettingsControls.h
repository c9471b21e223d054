// SettingsControls: the controls of a settings panel, the same on the main
// menu and on the pause screen (templates/ui/settings_controls.json).
//
// Two sliders set the music and sound volumes (0..100 %, heard at once), a
// button steps the multisampling choice (Auto, Off, On; the window takes it
// at its next opening, which its note says) and a button turns reduced
// screen shake on and off. Every change is stored the moment it is made.
// When shown, the controls read the store, so two panels never disagree.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace Corvalis::Scripts::UI {

class SettingsControls final : public Engine::Behaviour<SettingsControls> {
public:
    // The labels the choices show.
    static constexpr const char* kMultisamplingNames[3] = {"Auto", "Off", "On"};
    static constexpr const char* kOn = "On";
    static constexpr const char* kOff = "Off";

    void OnMusicVolumeChanged(float percent);
    void OnSoundVolumeChanged(float percent);
    // Auto → Off → On → Auto.
    void OnMultisamplingClick();
    void OnReducedShakeClick();
    // Shows what is stored.
    void Refresh();

    static void RegisterFields(Engine::TypeBuilder<SettingsControls>& t);

protected:
    void OnEnabled() override;
    void OnStart() override;
    void OnDestroy() override;

private:
    void WriteLabels();

    Engine::Ref<Engine::Slider> _musicSlider;          // authored, 0..100
    Engine::Ref<Engine::Text> _musicValueText;         // authored: "80%"
    Engine::Ref<Engine::Slider> _soundSlider;          // authored, 0..100
    Engine::Ref<Engine::Text> _soundValueText;         // authored
    Engine::Ref<Engine::Button> _multisamplingButton;  // authored
    Engine::Ref<Engine::Text> _multisamplingText;      // authored: the choice
    Engine::Ref<Engine::Button> _reducedShakeButton;   // authored
    Engine::Ref<Engine::Text> _reducedShakeText;       // authored: On or Off
};

}  // namespace Corvalis::Scripts::UI
