/*
 * Each snapshot change reads the mixer's present volumes, computes the weighted targets and hands
 * both to a routine that moves the volumes a little each frame. Only one blend is meant to run at
 * a time, so the stored handle is stopped before a new routine replaces it. One-shot sounds take a
 * separate path through the object's own source and leave the mixer's volumes alone.
 */
#include "game/effects/AudioManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerSnapshot.h"
#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Corvalis::Scripts::Managers {

namespace {
constexpr Engine::MixerGroup kGroups[3] = {Engine::MixerGroup::Master, Engine::MixerGroup::Music, Engine::MixerGroup::SFX};
}

void AudioManager::OnCreate() { audioSource = Get<Engine::AudioSource>(); }

Engine::AudioMixer& AudioManager::audioMixer() const { return Engine::World::Current().GetSystem<Engine::AudioSystem>().mixer(); }

void AudioManager::GoToDefaultSnapshot() { ChangeSnapshots(1, 0, defaultTransitionSeconds); }
void AudioManager::GoToEndMatchSnapshot() { ChangeSnapshots(0, 1, defaultTransitionSeconds); }

void AudioManager::ChangeSnapshots(float gameplayWeight, float endMatchWeight, float time) {
    Engine::AudioMixer& mixer = audioMixer();
    Volumes from{}, to{};
    for (int i = 0; i < 3; ++i) {
        // Starting from the mixer's live value lets a blend that interrupts another continue from
        // the volume reached so far, without a jump.
        mixer.GetFloat(Engine::AudioMixer::GroupParameter(kGroups[i]), from[i]);
        to[i] = Engine::MixerSnapshot::BlendedVolume(kGroups[i], gameplaySnapshot, gameplayWeight, endMatchSnapshot, endMatchWeight);
    }
    // Two running blends would write the same three parameters each frame and pull them towards
    // different targets.
    StopRoutine(_blend);
    _blend = StartRoutine(Blend(from, to, time));
}

// The volumes come by value because the routine outlives the caller's local arrays. Halfway
// through a 0.5 second blend from 0 to -20 dB, k is 0.5 and the volume is -10 dB.
Engine::Routine AudioManager::Blend(Volumes from, Volumes to, float seconds) {
    Engine::AudioMixer& mixer = audioMixer();
    // Unscaled: the end-of-match mix fades in while the game is paused behind its panel.
    for (float elapsed = 0; elapsed < seconds; elapsed += Engine::Time::unscaledFrameDelta()) {
        const float k = elapsed / seconds;
        for (int i = 0; i < 3; ++i) mixer.SetFloat(Engine::AudioMixer::GroupParameter(kGroups[i]), from[i] + (to[i] - from[i]) * k);
        co_await Engine::NextFrame();
    }
    // The loop ends before k reaches 1, so this sets the exact targets; with zero or negative
    // seconds it is the only write.
    for (int i = 0; i < 3; ++i) mixer.SetFloat(Engine::AudioMixer::GroupParameter(kGroups[i]), to[i]);
}

void AudioManager::PlayAppearSFX(const Engine::Vector3& location) { PlayOneShotSFX(location, appearSFX); }

void AudioManager::PlayOneShotSFX(const Engine::Vector3& location, const Engine::AudioClipPtr& clip) {
    // The move comes before the check, so the object changes place even when there is no clip to
    // play.
    transform().SetPosition(location);
    if (audioSource && clip) audioSource->PlayOneShot(clip);
}

void AudioManager::RegisterFields(Engine::TypeBuilder<AudioManager>& t) {
    t.Field("gameplaySnapshot", &AudioManager::gameplaySnapshot)
        .Field("endMatchSnapshot", &AudioManager::endMatchSnapshot)
        .Field("appearSFX", &AudioManager::appearSFX)
        .Field("defaultTransitionSeconds", &AudioManager::defaultTransitionSeconds, Engine::Range{0, 60}, "seconds");
}

BK_REGISTER_TYPE(AudioManager, "AudioManager") { AudioManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
