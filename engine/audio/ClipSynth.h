// Synthesis of the built-in clips (AudioClip.h). Deterministic: the same
// samples on every run. All clips are mono at `kSynthSampleRate`.
#pragma once

#include <vector>

namespace Engine::ClipSynth {

inline constexpr int kSynthSampleRate = 48000;

std::vector<float> SwordClash();
std::vector<float> Arrow();
std::vector<float> Spell();
std::vector<float> Coin();
std::vector<float> Victory();
std::vector<float> Defeat();
std::vector<float> MusicLoop();

}  // namespace Engine::ClipSynth
