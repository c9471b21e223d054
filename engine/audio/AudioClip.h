// Sound clips and the named clip library.
//
// The game ships no sound files: every clip is synthesized in code. The
// built-ins are known by name and length from the start but made only when
// an audio device opens, on a thread of their own (nobody hears them
// otherwise), or when something asks for their samples. A clip is
// mono 32-bit float samples at its own sample rate; the mixer resamples and
// spreads it on both output channels. Clips are immutable once made and
// shared (`AudioClipPtr`), so a voice that still plays a clip keeps it alive.
//
// Content names a clip by its library name: `"clip": "SwordClash"`. Built-in
// names are in `ClipNames`; code may add its own clips with `AudioClips::Add`.
// The library is for the main thread (the audio thread only sees clips
// through voices).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Fields.h"

namespace Engine {

class AudioClip {
public:
    using Synthesizer = std::vector<float> (*)();

    // `sampleRate` > 0 samples per second; `samples` mono, nominally in [-1, 1].
    AudioClip(std::string name, int sampleRate, std::vector<float> samples);
    // A clip of `sampleCount` samples made by `synthesize` when first needed
    // (cut or padded with silence to that count).
    AudioClip(std::string name, int sampleRate, size_t sampleCount, Synthesizer synthesize);

    [[nodiscard]] const std::string& name() const noexcept { return _name; }
    [[nodiscard]] int sampleRate() const noexcept { return _sampleRate; }
    [[nodiscard]] int channels() const noexcept { return 1; }
    // Makes the samples if they are not made yet (waits for a thread making them).
    [[nodiscard]] const std::vector<float>& samples() const;
    // The samples are made: reading them will not wait. For the audio thread.
    [[nodiscard]] bool ready() const noexcept { return _ready.load(std::memory_order_acquire); }
    [[nodiscard]] size_t sampleCount() const noexcept { return _count; }
    // Seconds at pitch 1.
    [[nodiscard]] double length() const noexcept { return static_cast<double>(_count) / _sampleRate; }

private:
    std::string _name;
    int _sampleRate;
    size_t _count;
    Synthesizer _synthesize = nullptr;
    mutable std::once_flag _made;
    mutable std::atomic<bool> _ready{false};
    mutable std::vector<float> _samples;
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Names of the built-in, synthesized clips.
namespace ClipNames {
inline constexpr const char* SwordClash = "SwordClash";  // melee hit, 0.45 s
inline constexpr const char* Arrow = "Arrow";            // bow release and whoosh, 0.35 s
inline constexpr const char* Spell = "Spell";            // rising shimmer, 0.9 s
inline constexpr const char* Coin = "Coin";              // two-note pickup, 0.4 s
inline constexpr const char* Victory = "Victory";        // major arpeggio stinger, 1.8 s
inline constexpr const char* Defeat = "Defeat";          // falling minor stinger, 1.8 s
inline constexpr const char* Music = "Music";            // seamless 8 s loop, C major, 120 bpm: the meadow
inline constexpr const char* Appear = "Appear";          // a puff where fighters appear, 0.4 s
inline constexpr const char* Thump = "Thump";            // a heavy body blow, 0.35 s
inline constexpr const char* MagicBolt = "MagicBolt";    // a diving zap, 0.4 s
inline constexpr const char* ArrowHit = "ArrowHit";      // a shot striking home, 0.22 s
inline constexpr const char* SpellBlizzard = "SpellBlizzard";  // wind and ice bells, 1.2 s
inline constexpr const char* SpellSlash = "SpellSlash";  // a sweeping, ringing cut, 0.7 s
inline constexpr const char* SpellVolley = "SpellVolley";  // bowstrings and a hail of whooshes, 1.0 s
inline constexpr const char* SpellWarCry = "SpellWarCry";  // a horn in fifths over drums, 1.1 s
inline constexpr const char* Merge = "Merge";            // two tones become one chord, 0.9 s
inline constexpr const char* LevelUp = "LevelUp";        // a climbing arpeggio, 0.75 s
inline constexpr const char* Death = "Death";            // a falling groan and a thud, 0.55 s
inline constexpr const char* Gem = "Gem";                // two glassy bells, 0.6 s
inline constexpr const char* Purchase = "Purchase";      // clack, coins and a bell, 0.65 s
inline constexpr const char* Refused = "Refused";        // two low buzzes, 0.32 s
inline constexpr const char* Click = "Click";            // a button's tick, 0.07 s
inline constexpr const char* WaveHorn = "WaveHorn";      // a brass call over a roll, 1.5 s
inline constexpr const char* CastleHit = "CastleHit";    // struck stone, 0.5 s
inline constexpr const char* CastleFall = "CastleFall";  // a crack and a long rumble, 2.8 s
inline constexpr const char* MusicIce = "MusicIce";      // loop, D minor, 84 bpm, bells and pad (~11.4 s)
inline constexpr const char* MusicStone = "MusicStone";  // loop, A minor, 104 bpm, saw bass and drums (~9.2 s)
inline constexpr const char* MusicMenu = "MusicMenu";    // loop, F major, 76 bpm, calm arpeggio (~12.6 s)
}  // namespace ClipNames

class AudioClips {
public:
    // The clip of that name, or none. Builds the built-ins on first use.
    [[nodiscard]] static AudioClipPtr Find(std::string_view name);
    // Adds a clip (or replaces the one of the same name).
    static void Add(AudioClipPtr clip);
    // Every name in the library, sorted.
    [[nodiscard]] static std::vector<std::string> Names();
    // Registers the built-in clips (without making their samples).
    static void EnsureBuiltins();
    // Starts making every built-in clip's samples on a thread of its own;
    // once a process. Called when an audio device opens.
    static void SynthesizeInBackground();
    // Waits for that thread, if one was started (the process is ending).
    static void JoinSynthesis();
    // Makes every built-in clip's samples now, on this thread (offline renders and tests).
    static void SynthesizeAll();
};

// Content: a clip by library name ("Coin"), or null for none.
template <>
struct FieldCodec<AudioClipPtr> {
    static std::string Read(AudioClipPtr& v, const nlohmann::json& j, FieldContext&);
};

}  // namespace Engine
