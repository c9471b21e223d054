// Synthesis of the built-in clips (AudioClip.h). Deterministic: the same
// samples on every run. All clips are mono at `kSynthSampleRate`.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace Engine::ClipSynth {

inline constexpr int kSynthSampleRate = 48000;

// Samples of a clip that long.
[[nodiscard]] constexpr size_t SampleCount(double seconds) {
    return static_cast<size_t>(seconds * kSynthSampleRate + 0.5);
}

// A built-in clip: its library name, its length and how to make it.
struct Builtin {
    const char* name;
    double seconds;
    std::vector<float> (*synthesize)();
};
[[nodiscard]] std::span<const Builtin> Builtins();

std::vector<float> SwordClash();
std::vector<float> Arrow();
std::vector<float> Spell();
std::vector<float> Coin();
std::vector<float> Victory();
std::vector<float> Defeat();
std::vector<float> MusicLoop();
std::vector<float> Appear();
std::vector<float> Thump();
std::vector<float> MagicBolt();
std::vector<float> ArrowHit();
std::vector<float> SpellBlizzard();
std::vector<float> SpellSlash();
std::vector<float> SpellVolley();
std::vector<float> SpellWarCry();
std::vector<float> Merge();
std::vector<float> LevelUp();
std::vector<float> Death();
std::vector<float> Gem();
std::vector<float> Purchase();
std::vector<float> Refused();
std::vector<float> Click();
std::vector<float> WaveHorn();
std::vector<float> CastleHit();
std::vector<float> CastleFall();
std::vector<float> MusicIce();
std::vector<float> MusicStone();
std::vector<float> MusicMenu();

}  // namespace Engine::ClipSynth
