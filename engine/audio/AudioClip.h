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
inline constexpr const char* Music = "Music";            // seamless 8 s loop, 120 bpm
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
};

// Content: a clip by library name ("Coin"), or null for none.
template <>
struct FieldCodec<AudioClipPtr> {
    static std::string Read(AudioClipPtr& v, const nlohmann::json& j, FieldContext&);
};

}  // namespace Engine
