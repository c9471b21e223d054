// MixerSnapshot: a stored setting of the mixer's exposed volumes.
//
// A data asset with one value in decibels per exposed parameter. Blending
// snapshots weighs their linear gains (so a half-and-half blend of 0 dB and
// silence is -6 dB, not -40 dB); callers write the blend to the mixer's parameters:
//
//   { "type": "MixerSnapshot", "fields": { "musicVolume": -12, "sfxVolume": -4 } }
#pragma once

#include "engine/audio/AudioMixer.h"
#include "engine/core/Fields.h"

namespace Engine {

class MixerSnapshot final : public DataAsset {
public:
    float masterVolume = 0;  // dB, [-80, 20]: "MasterVolume"
    float musicVolume = 0;   // dB, [-80, 20]: "MusicVolume"
    float sfxVolume = 0;     // dB, [-80, 20]: "SFXVolume"

    // The volume this snapshot gives a group, in decibels.
    [[nodiscard]] float Volume(MixerGroup group) const noexcept;

    // The decibels of `group` for snapshots `a` and `b` weighted `wa` and `wb`
    // (weights < 0 count as 0; an absent snapshot or all-zero weights give 0 dB).
    [[nodiscard]] static float BlendedVolume(MixerGroup group, const MixerSnapshot* a, float wa, const MixerSnapshot* b,
                                             float wb) noexcept;
};

}  // namespace Engine
