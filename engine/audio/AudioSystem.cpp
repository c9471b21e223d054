/*
 * Drives one mixer from one of two clocks. With a device open, SDL's thread pulls samples through
 * MixCallback and Run only forwards source settings and pumps the command queue. Without one, Run
 * also calls Mix itself, for as many frames as real time has passed, so the two never mix at once.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {

void SDLCALL MixCallback(void* userdata, Uint8* stream, int length) {
    auto* mixer = static_cast<AudioMixer*>(userdata);
    // SDL gives the length in bytes: 8192 bytes at 8 bytes per stereo frame make 1024 frames.
    mixer->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float) * AudioMixer::kChannels));
}

}  // namespace

AudioSystem::AudioSystem() : _mixer(std::make_unique<AudioMixer>()) { AudioClips::EnsureBuiltins(); }

// The device closes before the members are destroyed, so the callback cannot run on a freed mixer.
AudioSystem::~AudioSystem() { CloseDevice(); }

bool AudioSystem::OpenDevice(const char* driver) {
    if (_device) return true;
    if (!driver && Platform::IsHeadless()) {
        if (!_reportedNoDevice) Log::Info("audio: headless, no audio device; sound is off");
        _reportedNoDevice = true;
        return false;
    }
    // Override priority lets the named driver win over the SDL_AUDIODRIVER environment variable.
    if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
    std::string why;
    const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);  // the named driver was for this opening only
    if (!initialised) {
        why = SDL_GetError();
    } else {
        _sdlAudio = true;
        SDL_AudioSpec want{};
        want.freq = AudioMixer::kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = AudioMixer::kChannels;
        want.samples = 1024;  // ~21 ms per callback
        want.callback = &MixCallback;
        want.userdata = _mixer.get();
        SDL_AudioSpec have{};
        // No allowed changes: SDL converts to whatever the hardware takes.
        _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (_device == 0) why = SDL_GetError();
    }
    if (_device == 0) {
        // Only a successful subsystem start is undone here; after a failed one there is nothing to
        // balance.
        if (_sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        _sdlAudio = false;
        if (!_reportedNoDevice) Log::Info("audio: no audio device (" + why + "); sound is off");
        _reportedNoDevice = true;
        return false;
    }
    AudioClips::SynthesizeInBackground();  // only now is anyone going to hear them
    // SDL opens devices paused, so callbacks begin only here.
    SDL_PauseAudioDevice(_device, 0);
    Log::Info(std::string("audio: playing through \"") + SDL_GetCurrentAudioDriver() + "\" at 48 kHz stereo");
    return true;
}

void AudioSystem::CloseDevice() {
    if (_device) SDL_CloseAudioDevice(_device);  // waits for a running callback to return
    _device = 0;
    if (_sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _sdlAudio = false;
}

void AudioSystem::Register(AudioSource* source) {
    if (std::find(_sources.begin(), _sources.end(), source) == _sources.end()) _sources.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    auto it = std::find(_sources.begin(), _sources.end(), source);
    if (it != _sources.end()) _sources.erase(it);
}

void AudioSystem::SetOfflineSink(OfflineSink sink) {
    _offlineSink = std::move(sink);
    if (_offlineSink) AudioClips::SynthesizeAll();  // an offline render hears every clip from its first frame
}

void AudioSystem::Run(FrameStep) {
    // Settings are posted before the pump and the mix below, so without a device this frame's
    // changes apply to this frame's sound.
    for (AudioSource* s : _sources) s->SyncVoice(*_mixer);
    _mixer->Pump();
    if (_device) return;
    // No device: let the frame's real time pass for every voice.
    _pendingFrames += static_cast<double>(std::max(0.0f, Time::unscaledFrameDelta())) * AudioMixer::kSampleRate;
    const double whole = std::floor(_pendingFrames);
    if (whole >= 1) {
        _pendingFrames -= whole;
        // The cap keeps the conversion to int in range after a huge time step.
        const int frames = static_cast<int>(std::min(whole, 1e9));
        if (!_offlineSink) {
            _mixer->Mix(nullptr, frames);
            return;
        }
        _offlineBuffer.resize(static_cast<size_t>(frames) * AudioMixer::kChannels);
        _mixer->Mix(_offlineBuffer.data(), frames);
        _offlineSink(_offlineBuffer.data(), frames);
    }
}

}  // namespace Engine
