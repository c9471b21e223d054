// The mixer: groups with exposed volumes, a fixed set of voices, and the one
// mixing function that both the device callback and the tests call.
//
// Groups form a small fixed tree, "Master" with its children "Master/Music"
// and "Master/SFX". Each group has one exposed volume parameter in decibels
// ("MasterVolume", "MusicVolume", "SFXVolume"; 0 dB by default, clamped to
// [-80, 20], -80 dB is silence); a voice's gain is its own volume times the
// linear gain of its group and of every group above it. The sum passes a soft
// limiter, so a crowd of sounds bends at full scale instead of cracking.
//
// Threads. `Mix` runs on SDL's audio thread (or on the main thread when there
// is no device); everything else on the main thread, which never waits for
// the audio thread. The main thread keeps its own table of the voices it
// started and posts every change (play, stop, pause, live settings) as a
// command into a fixed single-producer single-consumer ring; `Mix` drains
// the ring at the start of each buffer, then mixes. The audio thread reports
// back through per-voice atomics: which generation of a voice has ended and
// how far it has played. Group volumes are atomics read once per buffer.
// Starting a sound therefore costs the main thread a scan of the voice table
// and one ring write, and never a lock.
//
// Ducking. `Duck` dips a group under a loud moment (the music under a
// fanfare): its gain falls to `decibels` over the attack, holds, and comes
// back over the release. The envelope runs on the audio thread, sample-exact
// within each buffer (a straight ramp between the gains at its two ends), on
// top of the group's exposed volume, which it never changes; a duck arriving
// while one runs starts from the gain reached, so nothing jumps.
//
// Clips. The main thread's table holds each voice's `AudioClipPtr`; the audio
// thread sees only raw pointers. A clip whose voice is replaced or stopped is
// kept until the audio thread has drained the command that ended its use.
// Should the ring ever fill (no one mixing for a long while), commands wait
// in order in a main-thread overflow list and go in at the next chance.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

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
    static constexpr int kCommandRing = 4096;  // commands between two buffers before the overflow list
    static constexpr float kSilentDecibels = -80.0f;
    static constexpr float kMaxDecibels = 20.0f;
    static constexpr float kLimiterKnee = 0.75f;  // |sample| below this passes untouched

    // A playing sound; 0 is "none". Stale ids (the voice ended or was reused) are harmless.
    using VoiceId = uint32_t;

    struct PlayParams {
        AudioClipPtr clip;                   // none plays nothing
        MixerGroup group = MixerGroup::SFX;  // output group
        float volume = 1.0f;                 // linear, >= 0
        float pitch = 1.0f;                  // playback rate, [0, 16]; 1 = as recorded
        bool loop = false;
        uint64_t owner = 0;                  // lets StopOwner end every voice of one source
        int maxSameClip = 0;                 // > 0: refused while this many voices play the clip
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
    // Effective linear gain of a group: its own times every parent's (ducks aside).
    [[nodiscard]] float GroupGain(MixerGroup group) const;
    // Dips `group` (and the groups under it) to `decibels` (<= 0) over
    // `attack` seconds, holds it `hold` seconds and brings it back over
    // `release` seconds; times >= 0. Main thread; heard from the next buffer.
    void Duck(MixerGroup group, float decibels, float attack, float hold, float release);
    // The duck gain of a group as last mixed (1 when none runs); for tests and tools.
    [[nodiscard]] float DuckGain(MixerGroup group) const noexcept;

    [[nodiscard]] static const char* GroupPath(MixerGroup group) noexcept;
    [[nodiscard]] static const char* GroupParameter(MixerGroup group) noexcept;
    // "Master/SFX" (or just "SFX", "Music") → the group.
    [[nodiscard]] static bool FindGroup(std::string_view path, MixerGroup& out) noexcept;
    // 10^(dB/20); 0 at or below -80 dB.
    [[nodiscard]] static float DecibelsToGain(float decibels) noexcept;
    // 20·log10(gain); -80 for gains at or below 10^-4.
    [[nodiscard]] static float GainToDecibels(float gain) noexcept;

    // ---- voices (main thread) ---------------------------------------------
    // Starts a sound from its beginning; 0 when there is no clip, no free
    // voice, or the clip already plays `maxSameClip` times.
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
    // Seconds into the clip as last mixed, or 0 for a voice that is not active.
    [[nodiscard]] double PositionSeconds(VoiceId voice) const;
    [[nodiscard]] int ActiveVoiceCount() const;
    // Voices now playing `clip`.
    [[nodiscard]] int ActiveVoicesOf(const AudioClip* clip) const;
    // Plays refused because every voice was busy or the clip's cap was reached.
    [[nodiscard]] uint64_t DroppedPlays() const noexcept { return _droppedPlays; }
    // Plays accepted since creation.
    [[nodiscard]] uint64_t StartedPlays() const noexcept { return _startedPlays; }
    // Frames produced or skipped by Mix since creation.
    [[nodiscard]] uint64_t MixedFrames() const noexcept { return _mixedFrames.load(std::memory_order_relaxed); }
    // Moves waiting commands into the ring and lets go of clips the audio
    // thread is done with. The audio system calls it once a frame.
    void Pump();

    // ---- mixing (audio thread) ---------------------------------------------
    // Writes `frames` interleaved stereo frames at kSampleRate into `out`
    // (overwriting it), advancing every voice. With `out` null the voices only
    // advance (no device: time still passes for isPlaying). The device callback
    // calls exactly this; one thread at a time.
    void Mix(float* out, int frames) noexcept;

private:
    enum class Op : uint8_t { Play, Stop, Params, Pause, Duck };

    struct Command {
        Op op = Op::Play;
        uint8_t slot = 0;
        MixerGroup group = MixerGroup::SFX;
        bool loop = false;
        bool paused = false;
        uint32_t generation = 0;
        float volume = 1, pitch = 1;
        const AudioClip* clip = nullptr;
        float attack = 0, hold = 0, release = 0;  // Duck: seconds; `volume` carries its linear depth
    };

    // One group's duck on the audio thread: where its gain is and where it goes.
    struct DuckEnvelope {
        float from = 1;    // gain when this duck began
        float depth = 1;   // gain held
        float attack = 0, hold = 0, release = 0;  // seconds
        double elapsed = 0;                       // seconds since it began
        bool running = false;
        [[nodiscard]] float GainAt(double t) const noexcept;
    };

    // What the main thread knows of a voice it started.
    struct Slot {
        AudioClipPtr clip;
        uint32_t generation = 0;
        uint64_t owner = 0;
        bool started = false;  // until stopped here or seen ended by the audio thread
        bool paused = false;
    };

    // What the audio thread plays.
    struct Voice {
        const AudioClip* clip = nullptr;
        MixerGroup group = MixerGroup::SFX;
        float volume = 1, pitch = 1;
        bool loop = false, paused = false, active = false;
        uint32_t generation = 0;
        double position = 0;  // in clip samples
    };

    // Written by the audio thread, read by the main thread.
    struct Report {
        std::atomic<uint32_t> endedGeneration{0};
        std::atomic<uint64_t> progress{0};  // generation << 40 | position in 1/256 clip samples
    };

    [[nodiscard]] const Slot* Lookup(VoiceId id) const;
    [[nodiscard]] bool Live(size_t index) const;
    [[nodiscard]] bool PushToRing(const Command& c);
    void Post(const Command& c);
    void StopSlot(size_t index);
    void Retire(AudioClipPtr clip);
    void Apply(const Command& c) noexcept;
    void Ended(size_t index) noexcept;
    static int ParameterIndex(std::string_view name) noexcept;

    // ---- shared ----
    std::array<std::atomic<float>, kGroupCount> _decibels;
    std::array<Report, kMaxVoices> _reports{};
    std::array<Command, kCommandRing> _ring{};
    std::atomic<uint64_t> _ringHead{0};  // written by the main thread: commands posted
    std::atomic<uint64_t> _ringTail{0};  // written by the audio thread: commands applied
    std::atomic<uint64_t> _mixedFrames{0};
    std::array<std::atomic<float>, kGroupCount> _duckReported;  // each group's duck gain after the last buffer

    // ---- main thread ----
    std::array<Slot, kMaxVoices> _slots{};
    std::vector<Command> _overflow;                              // in order, behind the ring
    std::vector<std::pair<uint64_t, AudioClipPtr>> _retired;  // kept until the ring's tail passes the number
    uint64_t _posted = 0;  // commands ever posted (ring and overflow)
    uint64_t _droppedPlays = 0;
    uint64_t _startedPlays = 0;

    // ---- audio thread ----
    std::array<Voice, kMaxVoices> _voices{};
    std::array<DuckEnvelope, kGroupCount> _ducks{};
};

}  // namespace Engine
