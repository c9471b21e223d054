/*
 * Stores one decibel value per mixer group and blends two such settings by a weighted average of
 * their linear gains, turned back into decibels.
 */
#include "engine/audio/MixerSnapshot.h"

#include <algorithm>
#include <cmath>

namespace Engine {

float MixerSnapshot::Volume(MixerGroup group) const noexcept {
    switch (group) {
        case MixerGroup::Master: return masterVolume;
        case MixerGroup::Music: return musicVolume;
        case MixerGroup::SFX: return sfxVolume;
    }
    return 0;
}

float MixerSnapshot::BlendedVolume(MixerGroup group, const MixerSnapshot* a, float wa, const MixerSnapshot* b,
                                   float wb) noexcept {
    wa = a ? std::max(0.0f, wa) : 0.0f;
    wb = b ? std::max(0.0f, wb) : 0.0f;
    const float total = wa + wb;
    // No weight is left to divide by, so the result is 0 dB, which is unity gain and not silence.
    if (total <= 0) return 0;
    float gain = 0;
    if (a) gain += wa * AudioMixer::DecibelsToGain(a->Volume(group));
    if (b) gain += wb * AudioMixer::DecibelsToGain(b->Volume(group));
    gain /= total;
    // log10 needs a positive gain, so zero maps straight to the floor. Weights 1 and 3 on 0 dB and
    // -20 dB give (1 + 0.3) / 4 = 0.325, about -9.8 dB.
    return gain <= 0 ? AudioMixer::kSilentDecibels : std::max(AudioMixer::kSilentDecibels, 20.0f * std::log10(gain));
}

BK_REGISTER_TYPE(MixerSnapshot, "MixerSnapshot") {
    t.Field("masterVolume", &MixerSnapshot::masterVolume, Range{AudioMixer::kSilentDecibels, AudioMixer::kMaxDecibels}, "dB")
        .Field("musicVolume", &MixerSnapshot::musicVolume, Range{AudioMixer::kSilentDecibels, AudioMixer::kMaxDecibels}, "dB")
        .Field("sfxVolume", &MixerSnapshot::sfxVolume, Range{AudioMixer::kSilentDecibels, AudioMixer::kMaxDecibels}, "dB");
}

}  // namespace Engine
