// A component that plays clips through the mixer.
//
// One main sound at a time (`Play` restarts it) plus any number of one-shots
// that overlap it. Sound is not positional: every source plays centred on
// both channels. Settings changed while playing (volume, pitch, loop, output)
// reach the voice once per frame, after the tweens. Disabling or destroying
// the source stops everything it plays. Audio time is real time: it is not
// slowed by Time::timeScale.
//
// Content:
//   { "type": "AudioSource", "fields": { "clip": "Music", "output": "Master/Music",
//     "loop": true, "volume": 0.8, "autoPlay": true } }
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/SceneObject.h"

namespace Engine {

class AudioSystem;

class AudioSource final : public Behaviour<AudioSource> {
public:
    AudioSource() = default;

    AudioClipPtr clip;                    // library name in content; none plays nothing
    MixerGroup output = MixerGroup::SFX;  // "Master", "Master/Music" or "Master/SFX"
    float volume = 1.0f;                  // linear, 0..1 (more amplifies)
    float pitch = 1.0f;                   // playback rate, 0..16; 1 = as recorded
    bool loop = false;                    // the main sound repeats until stopped
    bool autoPlay = true;              // Play when enabled (if a clip is set)

    // Plays `clip` from its start (restarts it if playing, resumes nothing).
    void Play();
    // Stops the main sound and every one-shot of this source.
    void Stop();
    void Pause();
    void UnPause();
    // Plays `oneShot` once at volume × volumeScale, overlapping whatever plays.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1.0f);
    // The main sound is playing (not paused, not ended).
    [[nodiscard]] bool isPlaying() const;
    // Seconds into the main sound's clip.
    [[nodiscard]] double time() const;

    // Pushes live settings to the voice (the audio system calls this each frame).
    void SyncVoice(AudioMixer& mixer) const;
    // The mixer's voice of the main sound; 0 when none.
    [[nodiscard]] AudioMixer::VoiceId voice() const noexcept { return _voice; }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    [[nodiscard]] AudioMixer* Mixer() const;
    [[nodiscard]] bool CanPlay(const char* what) const;

    AudioMixer::VoiceId _voice = 0;  // the main sound; 0 when none
    // The settings the voice last got: a frame that changes nothing posts nothing.
    struct Synced {
        MixerGroup output = MixerGroup::SFX;
        float volume = 1, pitch = 1;
        bool loop = false;
        bool operator==(const Synced&) const = default;
    };
    mutable Synced _synced;
};

}  // namespace Engine
