/*
 * Reads and writes the player's settings through PrefsCenter without keeping a copy. Volumes and
 * multisampling are brought into range on reading as well as on writing. A volume setter stores
 * first, then ApplyVolumes reads both volumes back and passes them to the mixer in decibels, so
 * the order matters.
 */
#include "game/ui/settings/GameSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "game/foundations/Constants.h"
#include "game/foundations/PrefsCenter.h"

namespace Corvalis::Scripts::UI {

using Utils::PrefsCenter;
using Audio = ApplicationCore::Constants::Audio;

namespace {

int ClampPercent(int p) { return std::clamp(p, 0, GameSettings::kMaxVolume); }

}  // namespace

// Clamped on reading too, so a stored 140 is used as 100.
int GameSettings::MusicVolume() { return ClampPercent(PrefsCenter::MusicVolume()); }
int GameSettings::SoundVolume() { return ClampPercent(PrefsCenter::SoundVolume()); }

void GameSettings::SetMusicVolume(int percent) {
    PrefsCenter::SetMusicVolume(ClampPercent(percent));
    ApplyVolumes();
}

void GameSettings::SetSoundVolume(int percent) {
    PrefsCenter::SetSoundVolume(ClampPercent(percent));
    ApplyVolumes();
}

float GameSettings::VolumeDecibels(int percent) noexcept {
    // The cast comes before the division; with integers, 50 / 100 would be 0.
    const float gain = static_cast<float>(ClampPercent(percent)) / kMaxVolume;
    // Squaring doubles the cut in decibels: 25 % gives 0.25, squared 0.0625, about -24 dB instead
    // of -12 dB.
    return Engine::AudioMixer::GainToDecibels(gain * gain);
}

void GameSettings::ApplyVolumes() {
    // Without a world there is no mixer to write to; the stored values wait for the next call.
    if (!Engine::World::HasCurrent()) return;
    Engine::AudioMixer& mixer = Engine::World::Current().GetSystem<Engine::AudioSystem>().mixer();
    mixer.SetFloat(Audio::AudioMixerMusicVolume, VolumeDecibels(MusicVolume()));
    mixer.SetFloat(Audio::AudioMixerSfxVolume, VolumeDecibels(SoundVolume()));
}

int GameSettings::Multisampling() {
    const int v = PrefsCenter::Multisampling();
    // The result must stay within 0..2, because SettingsControls uses it as an index into its
    // three names.
    return v == 1 || v == 2 ? v : 0;
}

void GameSettings::SetMultisampling(int value) { PrefsCenter::SetMultisampling(value == 1 || value == 2 ? value : 0); }

bool GameSettings::ReducedShake() { return PrefsCenter::ReducedShake(); }
void GameSettings::SetReducedShake(bool value) { PrefsCenter::SetReducedShake(value); }

}  // namespace Corvalis::Scripts::UI
