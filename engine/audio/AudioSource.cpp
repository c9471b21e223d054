/*
 * Starts, stops and adjusts mixer voices on behalf of a scene component. Enabling registers the
 * source with the audio system, which then calls SyncVoice each frame to forward changed settings
 * to the main voice. Only the main voice's id is kept; one-shots are tied to the source by its
 * instance id alone, so Stop reaches them but Pause and SyncVoice do not. With no world or audio
 * system, playback calls do nothing and queries return false or 0.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

BK_REGISTER_TYPE(AudioSource, "AudioSource") {
    RegisterEnumNames<MixerGroup>({{MixerNames::Master, MixerGroup::Master},
                                   {MixerNames::Music, MixerGroup::Music},
                                   {MixerNames::SFX, MixerGroup::SFX},
                                   {"Music", MixerGroup::Music},
                                   {"SFX", MixerGroup::SFX}});
    t.Field("clip", &AudioSource::clip)
        .Field("output", &AudioSource::output)
        .Field("volume", &AudioSource::volume, Range{0, 10}, "linear gain")
        .Field("pitch", &AudioSource::pitch, Range{0, 16}, "playback rate")
        .Field("loop", &AudioSource::loop)
        .Field("autoPlay", &AudioSource::autoPlay);
}

AudioMixer* AudioSource::Mixer() const {
    if (!World::HasCurrent()) return nullptr;
    AudioSystem* system = World::Current().FindSystem<AudioSystem>();
    return system ? &system->mixer() : nullptr;
}

bool AudioSource::CanPlay(const char* what) const {
    if (isEnabledInScene()) return true;
    Log::Error(std::string("AudioSource on \"") + (gameObject() ? gameObject()->Path() : "?") + "\": " + what +
               " on a disabled or inactive source; enable it first");
    return false;
}

void AudioSource::OnEnabled() {
    World::Current().GetSystem<AudioSystem>().Register(this);
    if (autoPlay && clip) Play();
}

void AudioSource::OnDisabled() {
    // Stop comes first, while the mixer can still be reached. The lookup uses FindSystem, so
    // disabling does not create an audio system merely to leave it.
    Stop();
    if (AudioSystem* system = World::Current().FindSystem<AudioSystem>()) system->Unregister(this);
}

void AudioSource::Play() {
    if (!CanPlay("Play")) return;
    AudioMixer* mixer = Mixer();
    if (!mixer) return;
    mixer->Stop(_voice);
    // The id is 0 if the mixer refuses the play, and SyncVoice then skips this source.
    _voice = mixer->Play({clip, output, volume, pitch, loop, InstanceId()});
    _synced = {output, volume, pitch, loop};
}

void AudioSource::Stop() {
    if (AudioMixer* mixer = Mixer()) mixer->StopOwner(InstanceId());
    _voice = 0;
}

void AudioSource::Pause() {
    if (AudioMixer* mixer = Mixer()) mixer->SetPaused(_voice, true);
}

void AudioSource::UnPause() {
    if (AudioMixer* mixer = Mixer()) mixer->SetPaused(_voice, false);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!CanPlay("PlayOneShot")) return;
    // The gain is fixed at the start: volume 0.8 with scale 0.5 plays at 0.4, even if volume
    // changes later.
    if (AudioMixer* mixer = Mixer()) mixer->Play({oneShot, output, volume * volumeScale, pitch, false, InstanceId()});
}

bool AudioSource::isPlaying() const {
    AudioMixer* mixer = Mixer();
    return mixer && mixer->IsPlaying(_voice);
}

double AudioSource::time() const {
    AudioMixer* mixer = Mixer();
    return mixer ? mixer->PositionSeconds(_voice) : 0.0;
}

void AudioSource::SyncVoice(AudioMixer& mixer) const {
    // An id stays set after its clip ends by itself; the mixer ignores such stale ids.
    if (!_voice) return;
    const Synced now{output, volume, pitch, loop};
    if (now == _synced) return;
    _synced = now;
    mixer.SetVoiceParams(_voice, output, volume, pitch, loop);
}

}  // namespace Engine
