/*
 * Mixes a fixed table of voices into stereo float frames, scaled by three groups whose volumes are
 * set in decibels. Play claims a free slot and returns an id made of slot and generation, which
 * the other voice calls resolve through Lookup. Mix advances each running voice, adds its samples
 * when there is an output buffer, and frees the slot when a clip that does not loop ends. One
 * mutex covers voices and volumes, and methods named Locked, like Lookup, expect it to be held.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {

// A VoiceId holds the slot in its low 8 bits and the generation in the upper 24.
constexpr int kVoiceIndexBits = 8;  // kMaxVoices <= 256
constexpr uint32_t kVoiceIndexMask = (1u << kVoiceIndexBits) - 1;
constexpr int kNoParent = -1;
// Indexed by MixerGroup, as are the two tables below, so all three must follow the enum's order.
constexpr int kParent[AudioMixer::kGroupCount] = {kNoParent, 0, 0};
constexpr const char* kPaths[AudioMixer::kGroupCount] = {MixerNames::Master, MixerNames::Music, MixerNames::SFX};
constexpr const char* kParams[AudioMixer::kGroupCount] = {MixerNames::MasterVolume, MixerNames::MusicVolume,
                                                          MixerNames::SFXVolume};

// A pitch that is not finite plays at normal speed; one let through would spoil the voice's
// position for good.
float ClampPitch(float p) noexcept { return std::isfinite(p) ? std::clamp(p, 0.0f, 16.0f) : 1.0f; }
// There is no upper limit here; loud sums are cut at the end of Mix.
float ClampVolume(float v) noexcept { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

}  // namespace

AudioMixer::AudioMixer() { _decibels.fill(0.0f); }

// ---- groups and parameters ------------------------------------------------------

int AudioMixer::ParameterIndex(std::string_view name) noexcept {
    for (int g = 0; g < kGroupCount; ++g)
        if (name == kParams[g]) return g;
    return -1;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    const int g = ParameterIndex(name);
    if (g < 0) return false;
    // NaN and both infinities become silence, since std::clamp would let NaN through.
    if (!std::isfinite(decibels)) decibels = kSilentDecibels;
    std::lock_guard lock(_mutex);
    _decibels[static_cast<size_t>(g)] = std::clamp(decibels, kSilentDecibels, kMaxDecibels);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    const int g = ParameterIndex(name);
    if (g < 0) return false;
    std::lock_guard lock(_mutex);
    decibels = _decibels[static_cast<size_t>(g)];
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) { return SetFloat(name, 0.0f); }

float AudioMixer::GroupGainLocked(MixerGroup group) const {
    float gain = 1.0f;
    // Walks from the group up to the root. With Music and Master both at -6 dB, the gain is about
    // 0.5 * 0.5 = 0.25.
    for (int g = static_cast<int>(group); g != kNoParent; g = kParent[g]) gain *= DecibelsToGain(_decibels[static_cast<size_t>(g)]);
    return gain;
}

float AudioMixer::GroupGain(MixerGroup group) const {
    std::lock_guard lock(_mutex);
    return GroupGainLocked(group);
}

const char* AudioMixer::GroupPath(MixerGroup group) noexcept { return kPaths[static_cast<int>(group)]; }
const char* AudioMixer::GroupParameter(MixerGroup group) noexcept { return kParams[static_cast<int>(group)]; }

// Accepts the full path or its last part, and leaves `out` alone when nothing matches.
bool AudioMixer::FindGroup(std::string_view path, MixerGroup& out) noexcept {
    for (int g = 0; g < kGroupCount; ++g) {
        std::string_view full = kPaths[g];
        std::string_view leaf = full.substr(full.rfind('/') + 1);  // npos + 1 == 0
        if (path == full || path == leaf) {
            out = static_cast<MixerGroup>(g);
            return true;
        }
    }
    return false;
}

float AudioMixer::DecibelsToGain(float decibels) noexcept {
    // Written as a negated comparison so that NaN also gives 0. Above the limit, 20 dB gives 10
    // and -20 dB gives 0.1.
    if (!(decibels > kSilentDecibels)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

float AudioMixer::GainToDecibels(float gain) noexcept {
    if (!(gain > 1e-4f)) return kSilentDecibels;
    return 20.0f * std::log10(gain);
}

// ---- voices ------------------------------------------------------------------------

AudioMixer::Voice* AudioMixer::Lookup(VoiceId id) {
    // An id resolves only while its slot is active and still has the same generation, so an old id
    // cannot reach a later sound in that slot.
    if (id == 0) return nullptr;
    Voice& v = _voices[id & kVoiceIndexMask];
    return (v.active && v.generation == (id >> kVoiceIndexBits)) ? &v : nullptr;
}

const AudioMixer::Voice* AudioMixer::Lookup(VoiceId id) const { return const_cast<AudioMixer*>(this)->Lookup(id); }

AudioMixer::VoiceId AudioMixer::Play(const PlayParams& p) {
    // An empty clip is refused too, because Mix relies on a length above zero for wrapping and for
    // reading the first sample.
    if (!p.clip || p.clip->sampleCount() == 0) return 0;
    std::lock_guard lock(_mutex);
    for (size_t i = 0; i < _voices.size(); ++i) {
        Voice& v = _voices[i];
        if (v.active) continue;
        v.clip = p.clip;  // releases the previous clip here, on the main thread
        v.group = p.group;
        v.volume = ClampVolume(p.volume);
        v.pitch = ClampPitch(p.pitch);
        v.loop = p.loop;
        v.paused = false;
        v.owner = p.owner;
        v.position = 0;
        // Wraps within 24 bits and skips 0, so an id is never 0, even for slot 0. Slot 5 on its
        // first use gives (1 << 8) | 5 = 261.
        v.generation = (v.generation + 1) & (0xFFFFFFFFu >> kVoiceIndexBits);
        if (v.generation == 0) v.generation = 1;
        v.active = true;
        return (v.generation << kVoiceIndexBits) | static_cast<uint32_t>(i);
    }
    // Counts only plays that found no free slot, not those refused for lack of a clip.
    _droppedPlays.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void AudioMixer::Stop(VoiceId id) {
    std::lock_guard lock(_mutex);
    // Only the flag is cleared. The slot keeps its clip until Play reuses it.
    if (Voice* v = Lookup(id)) v->active = false;
}

// Voices started without an owner carry 0, so passing 0 stops all of those.
void AudioMixer::StopOwner(uint64_t owner) {
    std::lock_guard lock(_mutex);
    for (Voice& v : _voices)
        if (v.active && v.owner == owner) v.active = false;
}

void AudioMixer::StopAll() {
    std::lock_guard lock(_mutex);
    for (Voice& v : _voices) v.active = false;
}

// The position is kept, so the sound goes on from where it is with the new settings. An id that no
// longer resolves is ignored.
void AudioMixer::SetVoiceParams(VoiceId id, MixerGroup group, float volume, float pitch, bool loop) {
    std::lock_guard lock(_mutex);
    if (Voice* v = Lookup(id)) {
        v->group = group;
        v->volume = ClampVolume(volume);
        v->pitch = ClampPitch(pitch);
        v->loop = loop;
    }
}

void AudioMixer::SetPaused(VoiceId id, bool paused) {
    std::lock_guard lock(_mutex);
    if (Voice* v = Lookup(id)) v->paused = paused;
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    std::lock_guard lock(_mutex);
    const Voice* v = Lookup(id);
    return v && !v->paused;
}

bool AudioMixer::IsActive(VoiceId id) const {
    std::lock_guard lock(_mutex);
    return Lookup(id) != nullptr;
}

double AudioMixer::PositionSeconds(VoiceId id) const {
    std::lock_guard lock(_mutex);
    const Voice* v = Lookup(id);
    // The position counts clip samples, so dividing by the clip's own rate gives clip time
    // whatever the pitch.
    return v ? v->position / v->clip->sampleRate() : 0.0;
}

int AudioMixer::ActiveVoiceCount() const {
    std::lock_guard lock(_mutex);
    int n = 0;
    for (const Voice& v : _voices) n += v.active ? 1 : 0;
    return n;
}

// ---- mixing --------------------------------------------------------------------------

void AudioMixer::Mix(float* out, int frames) noexcept {
    if (frames <= 0) return;
    if (out) std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * kChannels);
    std::lock_guard lock(_mutex);
    std::array<float, kGroupCount> groupGain{};
    // Computed once per buffer, so the powers of ten are not worked out again for each voice, and
    // a volume change takes effect from the next buffer.
    for (int g = 0; g < kGroupCount; ++g) groupGain[static_cast<size_t>(g)] = GroupGainLocked(static_cast<MixerGroup>(g));

    for (Voice& v : _voices) {
        if (!v.active || v.paused) continue;
        const size_t n = v.clip->sampleCount();
        const double length = static_cast<double>(n);
        // Clip samples to advance per output frame: a 24000 Hz clip at pitch 1 moves 0.5, and at
        // pitch 2 moves 1.
        const double step = v.pitch * v.clip->sampleRate() / static_cast<double>(kSampleRate);
        // A clip still being made is silent for now: the audio thread never waits.
        if (!out || !v.clip->ready()) {
            // Advance only: the same end and wrap rules as below, without samples.
            v.position += step * frames;
            if (v.position >= length) {
                // fmod rather than one subtraction, because a buffer can span a short loop several
                // times.
                if (v.loop) v.position = std::fmod(v.position, length);
                else v.active = false;
            }
            continue;
        }
        const float* s = v.clip->samples().data();
        const float gain = v.volume * groupGain[static_cast<size_t>(v.group)];
        // An active voice starts each buffer with its position in [0, length), which keeps s[at]
        // in range.
        double pos = v.position;
        for (int i = 0; i < frames; ++i) {
            const size_t at = static_cast<size_t>(pos);
            const float frac = static_cast<float>(pos - static_cast<double>(at));
            const float a = s[at];
            // The sample after the last is the first one for a loop, so the seam is smooth, and
            // silence otherwise. At position 10.5 the output is the average of samples 10 and 11.
            const float b = at + 1 < n ? s[at + 1] : (v.loop ? s[0] : 0.0f);
            const float sample = (a + (b - a) * frac) * gain;
            out[2 * i] += sample;
            out[2 * i + 1] += sample;
            pos += step;
            if (pos >= length) {
                if (!v.loop) {
                    v.active = false;
                    break;
                }
                // Keeps the fraction past the end, so the loop holds its timing: length 100 and
                // position 100.5 continue at 0.5.
                pos = std::fmod(pos, length);
            }
        }
        v.position = pos;
    }
    // Voices are summed without a limit, so the cut to [-1, 1] has to wait until all of them are
    // in.
    if (out)
        for (int i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // Counts frames with a null buffer too, so the total follows elapsed time rather than audible
    // output.
    _mixedFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
}

}  // namespace Engine
