// The mixer: groups with exposed volumes, a fixed set of voices, and the one
// mixing function that both the device callback and the tests call.
//
// Groups form a small fixed tree, "Master" with its children "Master/Music"
// and "Master/SFX". Each group has one exposed volume parameter in decibels
// ("MasterVolume", "MusicVolume", "SFXVolume"; 0 dB by default, clamped to
// [-80, 20], -80 dB is silence); a voice's gain is its own volume times the
// linear gain of its group and of every group above it.
//
// Threads. `Mix` runs on SDL's audio thread; everything else on the main
// thread. One mutex guards the voices and the parameters; `Mix` holds it for
// one buffer (well under a millisecond for the whole voice table), the main
// thread only for a few field writes, so neither side waits long. Voices keep
// their clip alive through `AudioClipPtr`; the audio thread never releases a
// clip (a finished voice keeps its pointer until the main thread reuses it).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace Engine {

enum class MixerGroup : uint8_t { Master = 0, Music = 1, SFX = 2 };

// Group paths and exposed parameter names, as the game's constants spell them.
namespace MixerNames {
inline constexpr const char* Master = "Master";
inline constexpr const char* Music = "Master/Music";
inline constexpr const char* SFX = "Master/SFX";
inline constexpr const char* MasterVolume = "MasterVolume";
inline constexpr const char* MusicVolume = "MusicVolume";
inline constexpr const char* SFXVolume = "SFXVolume";
}  // namespace MixerNames

class AudioMixer {
public:
    static constexpr int kSampleRate = 48000;  // output frames per second
    static constexpr int kChannels = 2;        // interleaved stereo
    static constexpr int kGroupCount = 3;
    static constexpr int kMaxVoices = 64;      // sounds at once; further plays are dropped
    static constexpr float kSilentDecibels = -80.0f;
    static constexpr float kMaxDecibels = 20.0f;

    // A playing sound; 0 is "none". Stale ids (the voice ended or was reused) are harmless.
    using VoiceId = uint32_t;

    struct PlayParams {
        AudioClipPtr clip;                   // none plays nothing
        MixerGroup group = MixerGroup::SFX;  // output group
        float volume = 1.0f;                 // linear, >= 0
        float pitch = 1.0f;                  // playback rate, [0, 16]; 1 = as recorded
        bool loop = false;
        uint64_t owner = 0;                  // lets StopOwner end every voice of one source
    };

    AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // ---- groups and exposed parameters ------------------------------------
    // Sets an exposed parameter in decibels; false (and nothing changes) for an unknown name.
    bool SetFloat(std::string_view name, float decibels);
    // Reads an exposed parameter; false for an unknown name.
    bool GetFloat(std::string_view name, float& decibels) const;
    // Back to the default, 0 dB.
    bool ClearFloat(std::string_view name);
    // Effective linear gain of a group: its own times every parent's.
    [[nodiscard]] float GroupGain(MixerGroup group) const;

    [[nodiscard]] static const char* GroupPath(MixerGroup group) noexcept;
    [[nodiscard]] static const char* GroupParameter(MixerGroup group) noexcept;
    // "Master/SFX" (or just "SFX", "Music") → the group.
    [[nodiscard]] static bool FindGroup(std::string_view path, MixerGroup& out) noexcept;
    // 10^(dB/20); 0 at or below -80 dB.
    [[nodiscard]] static float DecibelsToGain(float decibels) noexcept;
    // 20·log10(gain); -80 for gains at or below 10^-4.
    [[nodiscard]] static float GainToDecibels(float gain) noexcept;

    // ---- voices ----------------------------------------------------------
    // Starts a sound from its beginning; 0 when there is no clip or no free voice.
    VoiceId Play(const PlayParams& params);
    void Stop(VoiceId voice);
    void StopOwner(uint64_t owner);
    void StopAll();
    // Changes a playing voice's live settings (the clip stays).
    void SetVoiceParams(VoiceId voice, MixerGroup group, float volume, float pitch, bool loop);
    void SetPaused(VoiceId voice, bool paused);
    // Playing and not paused.
    [[nodiscard]] bool IsPlaying(VoiceId voice) const;
    // Started and not yet ended or stopped (paused counts).
    [[nodiscard]] bool IsActive(VoiceId voice) const;
    // Seconds into the clip, or 0 for a voice that is not active.
    [[nodiscard]] double PositionSeconds(VoiceId voice) const;
    [[nodiscard]] int ActiveVoiceCount() const;
    // Plays refused because every voice was busy.
    [[nodiscard]] uint64_t DroppedPlays() const noexcept { return _droppedPlays.load(std::memory_order_relaxed); }
    // Frames produced or skipped by Mix since creation.
    [[nodiscard]] uint64_t MixedFrames() const noexcept { return _mixedFrames.load(std::memory_order_relaxed); }

    // ---- mixing ------------------------------------------------------------
    // Writes `frames` interleaved stereo frames at kSampleRate into `out`
    // (overwriting it), advancing every voice. With `out` null the voices only
    // advance (no device: time still passes for isPlaying). The device callback
    // calls exactly this.
    void Mix(float* out, int frames) noexcept;

private:
    struct Voice {
        AudioClipPtr clip;
        MixerGroup group = MixerGroup::SFX;
        float volume = 1, pitch = 1;
        bool loop = false, paused = false, active = false;
        uint32_t generation = 0;
        uint64_t owner = 0;
        double position = 0;  // in clip samples
    };

    [[nodiscard]] Voice* Lookup(VoiceId id);
    [[nodiscard]] const Voice* Lookup(VoiceId id) const;
    [[nodiscard]] float GroupGainLocked(MixerGroup group) const;
    static int ParameterIndex(std::string_view name) noexcept;

    mutable std::mutex _mutex;
    std::array<float, kGroupCount> _decibels{};
    std::array<Voice, kMaxVoices> _voices{};
    std::atomic<uint64_t> _mixedFrames{0};
    std::atomic<uint64_t> _droppedPlays{0};
};

}  // namespace Engine
