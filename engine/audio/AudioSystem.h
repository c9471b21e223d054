// The audio service of the world: owns the mixer and the SDL audio device.
//
// The device is opened only on request (`OpenDevice`, by the player when it
// has a window): 48 kHz, stereo, 32-bit float, SDL converting if the hardware
// wants another format. Its callback calls `AudioMixer::Mix`. Headless, or
// when no device opens (one info line says so), there is no device at all:
// each frame the system advances the voices by the frame's real time without
// making samples, so `isPlaying` still ends when a clip would have ended and
// nothing ever blocks.
//
// Offline output: without a device, a sink set with SetOfflineSink gets each
// frame's real time mixed into samples by the same function the device
// callback calls, in step with the fixed clock (tests and renders to a file).
//
// The built-in clips are registered when the system is created and
// synthesized when a device opens (or at once, for an offline sink).
// `World::GetSystem<AudioSystem>()` creates it on first use (an AudioSource
// does so when enabled).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/World.h"

namespace Engine {

class AudioSource;

class AudioSystem final : public System {
public:
    AudioSystem();
    ~AudioSystem() override;

    // Opens the default output device; `driver` names an SDL audio driver
    // ("dummy" plays silence in real time); null lets SDL choose (the
    // SDL_AUDIODRIVER environment variable wins). Headless
    // (Platform::IsHeadless) opens nothing. Returns whether a device runs.
    bool OpenDevice(const char* driver = nullptr);
    void CloseDevice();
    [[nodiscard]] bool HasDevice() const noexcept { return _device != 0; }

    [[nodiscard]] AudioMixer& mixer() noexcept { return *_mixer; }

    // Interleaved stereo at AudioMixer::kSampleRate, `frames` frames.
    using OfflineSink = std::function<void(const float* samples, int frames)>;
    // Mixes every frame's real time into `sink` while no device runs; null
    // goes back to advancing the voices silently.
    void SetOfflineSink(OfflineSink sink);

    // Sources register while enabled (AudioSource does this itself).
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);

    // ---- System -------------------------------------------------------------
    void Run(FrameStep step) override;
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::MixAudio}; }

private:
    std::unique_ptr<AudioMixer> _mixer;
    uint32_t _device = 0;  // SDL_AudioDeviceID
    bool _sdlAudio = false;  // the SDL audio subsystem is initialised by us
    bool _reportedNoDevice = false;
    double _pendingFrames = 0;  // fractional frames carried between frames without a device
    OfflineSink _offlineSink;
    std::vector<float> _offlineBuffer;
    std::vector<AudioSource*> _sources;  // enabled sources; raw, removed in their OnDisabled
};

}  // namespace Engine
