/*
 * Mixes voices into a stereo float buffer on the audio thread while the main thread starts, stops
 * and changes them without a lock. The main thread keeps its own record in `_slots` and sends
 * commands through a one-writer, one-reader ring; Mix applies them to `_voices` before it renders.
 * Progress and endings come back through atomics in `_reports`. A generation number per slot tells
 * a new sound from an older one in the same place. Commands carry raw clip pointers, so a replaced
 * or stopped clip is held in `_retired` until the ring has passed the commands that could name it.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Engine {

namespace {

constexpr int kVoiceIndexBits = 8;  // kMaxVoices <= 256
constexpr uint32_t kVoiceIndexMask = (1u << kVoiceIndexBits) - 1;
constexpr uint32_t kGenerationMask = 0xFFFFFFFFu >> kVoiceIndexBits;  // 24 bits
// Generation and position share one 64-bit word, so a reader cannot pair one sound's generation
// with another's position. Sample 100.5 is stored as 100.5 * 256 = 25728.
constexpr int kPositionBits = 40;  // of a progress word: 32 whole samples, 8 fractional
constexpr uint64_t kPositionMask = (uint64_t{1} << kPositionBits) - 1;
constexpr double kPositionScale = 256.0;
constexpr int kNoParent = -1;
// This table and the two below are indexed by the MixerGroup value, so their order must match.
// Music and SFX hang under Master.
constexpr int kParent[AudioMixer::kGroupCount] = {kNoParent, 0, 0};
constexpr const char* kPaths[AudioMixer::kGroupCount] = {MixerNames::Master, MixerNames::Music, MixerNames::SFX};
constexpr const char* kParams[AudioMixer::kGroupCount] = {MixerNames::MasterVolume, MixerNames::MusicVolume,
                                                          MixerNames::SFXVolume};
static_assert(AudioMixer::kMaxVoices <= (1 << kVoiceIndexBits));
static_assert((AudioMixer::kCommandRing & (AudioMixer::kCommandRing - 1)) == 0, "the ring wraps by mask");

// Pitch cannot go negative, so a position in Mix moves forward or stands still and stays a valid
// index. NaN and infinity give 1, 20 gives 16.
float ClampPitch(float p) noexcept { return std::isfinite(p) ? std::clamp(p, 0.0f, 16.0f) : 1.0f; }
float ClampVolume(float v) noexcept { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

// Generation 3 in slot 5 gives 3 * 256 + 5 = 773. Play skips generation 0, so 0 is free to mean
// "no voice".
AudioMixer::VoiceId MakeId(uint32_t generation, size_t index) {
    return (generation << kVoiceIndexBits) | static_cast<uint32_t>(index);
}

// Smooth above the knee, never past full scale.
float Limit(float x) noexcept {
    constexpr float knee = AudioMixer::kLimiterKnee;
    constexpr float room = 1.0f - knee;
    const float a = std::fabs(x);
    if (a <= knee) return x;
    // The curve leaves the knee with slope 1, so there is no kink, and tanh keeps the result
    // within full scale. With a knee of 0.8, an input of 1.0 would give 0.8 + 0.2 * tanh(1), about
    // 0.95.
    const float bent = knee + room * std::tanh((a - knee) / room);
    return x < 0 ? -bent : bent;
}

}  // namespace

AudioMixer::AudioMixer() {
    for (auto& d : _decibels) d.store(0.0f, std::memory_order_relaxed);
    // These are gains, where 1 means no duck; the values above are decibels, where 0 means
    // unchanged.
    for (auto& d : _duckReported) d.store(1.0f, std::memory_order_relaxed);
    _overflow.reserve(64);
    _retired.reserve(kMaxVoices * 2);
}

// ---- groups and parameters ------------------------------------------------------

int AudioMixer::ParameterIndex(std::string_view name) noexcept {
    for (int g = 0; g < kGroupCount; ++g)
        if (name == kParams[g]) return g;
    return -1;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    const int g = ParameterIndex(name);
    if (g < 0) return false;
    // A non-finite level becomes silence. It is replaced before the clamp because clamp would let
    // NaN through.
    if (!std::isfinite(decibels)) decibels = kSilentDecibels;
    _decibels[static_cast<size_t>(g)].store(std::clamp(decibels, kSilentDecibels, kMaxDecibels), std::memory_order_relaxed);
    return true;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
    const int g = ParameterIndex(name);
    if (g < 0) return false;
    decibels = _decibels[static_cast<size_t>(g)].load(std::memory_order_relaxed);
    return true;
}

bool AudioMixer::ClearFloat(std::string_view name) { return SetFloat(name, 0.0f); }

// Multiplies the group's gain by those of its parents: Music at -6 dB under Master at -6 dB gives
// about 0.5 * 0.5 = 0.25. Mix calls this on the audio thread, hence the atomic levels.
float AudioMixer::GroupGain(MixerGroup group) const {
    float gain = 1.0f;
    for (int g = static_cast<int>(group); g != kNoParent; g = kParent[g])
        gain *= DecibelsToGain(_decibels[static_cast<size_t>(g)].load(std::memory_order_relaxed));
    return gain;
}

const char* AudioMixer::GroupPath(MixerGroup group) noexcept { return kPaths[static_cast<int>(group)]; }
const char* AudioMixer::GroupParameter(MixerGroup group) noexcept { return kParams[static_cast<int>(group)]; }

bool AudioMixer::FindGroup(std::string_view path, MixerGroup& out) noexcept {
    for (int g = 0; g < kGroupCount; ++g) {
        std::string_view full = kPaths[g];
        std::string_view leaf = full.substr(full.rfind('/') + 1);  // npos + 1 == 0
        // The full path and its last part both match; `out` is left alone when neither does.
        if (path == full || path == leaf) {
            out = static_cast<MixerGroup>(g);
            return true;
        }
    }
    return false;
}

float AudioMixer::DecibelsToGain(float decibels) noexcept {
    // Written as a negation so that NaN also gives 0. The floor gives exact silence, not a tiny
    // remainder; above it, -20 dB gives 0.1.
    if (!(decibels > kSilentDecibels)) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

float AudioMixer::GainToDecibels(float gain) noexcept {
    // 1e-4 is where the formula reaches -80 dB. Zero, negative and NaN gains also return here, so
    // log10 does not see them.
    if (!(gain > 1e-4f)) return kSilentDecibels;
    return 20.0f * std::log10(gain);
}

// ---- ducking ---------------------------------------------------------------------------

void AudioMixer::Duck(MixerGroup group, float decibels, float attack, float hold, float release) {
    const auto seconds = [](float t) { return std::isfinite(t) ? std::max(t, 0.0f) : 0.0f; };
    Command c;
    c.op = Op::Duck;
    c.group = group;
    // `volume` carries the duck's depth as a gain. Positive decibels are cut to 0, so a duck
    // cannot make a group louder.
    c.volume = DecibelsToGain(std::isfinite(decibels) ? std::min(decibels, 0.0f) : 0.0f);
    c.attack = seconds(attack);
    c.hold = seconds(hold);
    c.release = seconds(release);
    Post(c);
}

// The group's own duck at the end of the last mixed buffer, without its parent's.
float AudioMixer::DuckGain(MixerGroup group) const noexcept {
    return _duckReported[static_cast<size_t>(group)].load(std::memory_order_relaxed);
}

// Ramps to `depth`, holds, then ramps back to 1. From 1 to depth 0.5 with attack 1, hold 2 and
// release 1, the gain is 0.75 at t = 0.5, 0.5 at t = 2 and 0.75 at t = 3.5. A phase of length 0
// fails its comparison, so nothing is divided by zero.
float AudioMixer::DuckEnvelope::GainAt(double t) const noexcept {
    if (!running) return 1.0f;
    if (t < attack) return from + (depth - from) * static_cast<float>(t / attack);
    t -= attack;
    if (t < hold) return depth;
    t -= hold;
    if (t < release) return depth + (1.0f - depth) * static_cast<float>(t / release);
    return 1.0f;
}

// ---- the command ring (main thread side) ---------------------------------------------

bool AudioMixer::PushToRing(const Command& c) {
    const uint64_t head = _ringHead.load(std::memory_order_relaxed);
    // Head and tail count commands and are masked only to index the ring. With 256 places, head
    // 300 and tail 44 mean full: 300 & 255 is 44, the place not yet read. The acquire ensures the
    // reader is done with a place before it is overwritten.
    if (head - _ringTail.load(std::memory_order_acquire) >= kCommandRing) return false;
    _ring[head & (kCommandRing - 1)] = c;
    // Release order publishes the command's contents before the new head.
    _ringHead.store(head + 1, std::memory_order_release);
    return true;
}

void AudioMixer::Post(const Command& c) {
    // Counts waiting commands too. They enter the ring in this order, so the count can be compared
    // with the tail to see what has been applied.
    ++_posted;
    if (_overflow.empty() && PushToRing(c)) return;
    _overflow.push_back(c);  // behind whatever already waits, so the order holds
}

void AudioMixer::Pump() {
    // While commands wait here, Post queues behind them even if the ring has room, so Pump must
    // run again for them to reach the audio thread.
    if (!_overflow.empty()) {
        size_t moved = 0;
        while (moved < _overflow.size() && PushToRing(_overflow[moved])) ++moved;
        _overflow.erase(_overflow.begin(), _overflow.begin() + static_cast<std::ptrdiff_t>(moved));
    }
    if (!_retired.empty()) {
        const uint64_t applied = _ringTail.load(std::memory_order_acquire);
        // A clip retired at count 10 is released once the tail reaches 10: no command that names
        // it is then still unread.
        std::erase_if(_retired, [applied](const auto& r) { return r.first <= applied; });
    }
}

void AudioMixer::Retire(AudioClipPtr clip) {
    if (clip) _retired.emplace_back(_posted, std::move(clip));
}

// ---- voices (main thread) --------------------------------------------------------------

bool AudioMixer::Live(size_t index) const {
    const Slot& s = _slots[index];
    // Comparing generations keeps the ending of an earlier sound in this slot from counting
    // against the present one.
    return s.started && _reports[index].endedGeneration.load(std::memory_order_acquire) != s.generation;
}

const AudioMixer::Slot* AudioMixer::Lookup(VoiceId id) const {
    if (id == 0) return nullptr;
    const size_t index = id & kVoiceIndexMask;
    if (index >= _slots.size()) return nullptr;
    const Slot& s = _slots[index];
    // A stale id finds nothing: 773 means slot 5, generation 3, and once that slot holds
    // generation 4 the lookup fails.
    return (s.generation == (id >> kVoiceIndexBits) && Live(index)) ? &s : nullptr;
}

AudioMixer::VoiceId AudioMixer::Play(const PlayParams& p) {
    // An empty clip would give Mix a length of 0 to wrap by and no first sample to read.
    if (!p.clip || p.clip->sampleCount() == 0) return 0;
    Pump();
    size_t free = _slots.size();
    int same = 0;
    // Runs over the whole array even after a free slot is found, because the count of equal clips
    // needs all live voices, paused ones included.
    for (size_t i = 0; i < _slots.size(); ++i) {
        if (!Live(i)) {
            if (free == _slots.size()) free = i;
            continue;
        }
        if (_slots[i].clip == p.clip) ++same;
    }
    if (free == _slots.size() || (p.maxSameClip > 0 && same >= p.maxSameClip)) {
        ++_droppedPlays;
        return 0;
    }
    Slot& s = _slots[free];
    // A slot that ended by itself still holds its clip; a stopped one has handed it over already
    // and passes null, which Retire ignores.
    Retire(std::move(s.clip));
    s.clip = p.clip;
    s.owner = p.owner;
    s.paused = false;
    s.started = true;
    s.generation = (s.generation + 1) & kGenerationMask;
    // The 24-bit generation wraps to 0, and in slot 0 that would make the id 0, the value for "not
    // played".
    if (s.generation == 0) s.generation = 1;
    Command c;
    c.op = Op::Play;
    c.slot = static_cast<uint8_t>(free);
    c.generation = s.generation;
    c.clip = p.clip.get();
    c.group = p.group;
    c.volume = ClampVolume(p.volume);
    c.pitch = ClampPitch(p.pitch);
    c.loop = p.loop;
    Post(c);
    ++_startedPlays;
    return MakeId(s.generation, free);
}

void AudioMixer::StopSlot(size_t index) {
    Slot& s = _slots[index];
    // Makes the slot free at once, without waiting for the audio thread. A new Play there is safe
    // in order, since it queues behind this Stop.
    s.started = false;
    Command c;
    c.op = Op::Stop;
    c.slot = static_cast<uint8_t>(index);
    c.generation = s.generation;
    Post(c);
    // Retired after the Stop is posted, so the recorded count includes it and the clip outlives
    // the voice's last use.
    Retire(std::move(s.clip));
}

void AudioMixer::Stop(VoiceId id) {
    if (Lookup(id)) StopSlot(id & kVoiceIndexMask);
}

void AudioMixer::StopOwner(uint64_t owner) {
    for (size_t i = 0; i < _slots.size(); ++i)
        if (Live(i) && _slots[i].owner == owner) StopSlot(i);
}

void AudioMixer::StopAll() {
    for (size_t i = 0; i < _slots.size(); ++i)
        if (Live(i)) StopSlot(i);
}

void AudioMixer::SetVoiceParams(VoiceId id, MixerGroup group, float volume, float pitch, bool loop) {
    const Slot* s = Lookup(id);
    if (!s) return;
    Command c;
    c.op = Op::Params;
    c.slot = static_cast<uint8_t>(id & kVoiceIndexMask);
    c.generation = s->generation;
    c.group = group;
    c.volume = ClampVolume(volume);
    c.pitch = ClampPitch(pitch);
    c.loop = loop;
    Post(c);
}

void AudioMixer::SetPaused(VoiceId id, bool paused) {
    if (!Lookup(id)) return;
    Slot& s = _slots[id & kVoiceIndexMask];
    // Recorded here as well as sent, so IsPlaying answers correctly before the next buffer is
    // mixed.
    s.paused = paused;
    Command c;
    c.op = Op::Pause;
    c.slot = static_cast<uint8_t>(id & kVoiceIndexMask);
    c.generation = s.generation;
    c.paused = paused;
    Post(c);
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    const Slot* s = Lookup(id);
    return s && !s->paused;
}

bool AudioMixer::IsActive(VoiceId id) const { return Lookup(id) != nullptr; }

double AudioMixer::PositionSeconds(VoiceId id) const {
    const Slot* s = Lookup(id);
    if (!s) return 0.0;
    const uint64_t progress = _reports[id & kVoiceIndexMask].progress.load(std::memory_order_acquire);
    if ((progress >> kPositionBits) != s->generation) return 0.0;  // not mixed yet
    // Undoes the fixed point, then divides by the clip's own rate: 11289600 / 256 = 44100 samples,
    // or 1 s at 44100 Hz. This is time within the clip, so at pitch 2 it runs twice as fast.
    return static_cast<double>(progress & kPositionMask) / kPositionScale / s->clip->sampleRate();
}

int AudioMixer::ActiveVoiceCount() const {
    int n = 0;
    for (size_t i = 0; i < _slots.size(); ++i) n += Live(i) ? 1 : 0;
    return n;
}

int AudioMixer::ActiveVoicesOf(const AudioClip* clip) const {
    int n = 0;
    for (size_t i = 0; i < _slots.size(); ++i) n += (Live(i) && _slots[i].clip.get() == clip) ? 1 : 0;
    return n;
}

// ---- mixing (audio thread) ---------------------------------------------------------------

void AudioMixer::Ended(size_t index) noexcept {
    Voice& v = _voices[index];
    v.active = false;
    // Release order tells the main thread that the voice is finished with; from then on Live is
    // false and the slot can be reused.
    _reports[index].endedGeneration.store(v.generation, std::memory_order_release);
}

void AudioMixer::Apply(const Command& c) noexcept {
    if (c.op == Op::Duck) {
        DuckEnvelope& d = _ducks[static_cast<size_t>(c.group)];
        const float now = d.GainAt(d.elapsed);  // from where it stands: a second duck never jumps
        d = DuckEnvelope{now, c.volume, c.attack, c.hold, c.release, 0, true};
        return;
    }
    Voice& v = _voices[c.slot];
    // Play skips the generation check below because it is what brings the new generation in.
    if (c.op == Op::Play) {
        v.clip = c.clip;
        v.group = c.group;
        v.volume = c.volume;
        v.pitch = c.pitch;
        v.loop = c.loop;
        v.paused = false;
        v.active = true;
        v.generation = c.generation;
        v.position = 0;
        // Position 0 under the new generation, so PositionSeconds stops seeing the earlier sound's
        // word.
        _reports[c.slot].progress.store(static_cast<uint64_t>(c.generation) << kPositionBits, std::memory_order_release);
        return;
    }
    if (!v.active || v.generation != c.generation) return;  // that sound has already ended
    switch (c.op) {
        case Op::Stop: Ended(c.slot); break;
        case Op::Params:
            v.group = c.group;
            v.volume = c.volume;
            v.pitch = c.pitch;
            v.loop = c.loop;
            break;
        case Op::Pause: v.paused = c.paused; break;
        case Op::Play:
        case Op::Duck: break;
    }
}

void AudioMixer::Mix(float* out, int frames) noexcept {
    if (frames <= 0) return;
    // Commands first: what the main thread asked for before this buffer is heard in it.
    uint64_t tail = _ringTail.load(std::memory_order_relaxed);
    const uint64_t head = _ringHead.load(std::memory_order_acquire);
    for (; tail != head; ++tail) Apply(_ring[tail & (kCommandRing - 1)]);
    // Stored after the commands have taken effect: it lets the main thread reuse their places in
    // the ring and release retired clips.
    _ringTail.store(tail, std::memory_order_release);

    // Voices add to the buffer, so it must start at zero. A null `out` still advances voices,
    // ducks and the frame count.
    if (out) std::memset(out, 0, sizeof(float) * static_cast<size_t>(frames) * kChannels);
    std::array<float, kGroupCount> groupGain{};
    for (int g = 0; g < kGroupCount; ++g) groupGain[static_cast<size_t>(g)] = GroupGain(static_cast<MixerGroup>(g));
    // Each group's duck at this buffer's two ends, parents' included; the voices ramp between them.
    const double seconds = static_cast<double>(frames) / kSampleRate;
    std::array<float, kGroupCount> duckStart{}, duckEnd{};
    for (int g = 0; g < kGroupCount; ++g) {
        DuckEnvelope& d = _ducks[static_cast<size_t>(g)];
        duckStart[static_cast<size_t>(g)] = d.GainAt(d.elapsed);
        if (d.running) {
            d.elapsed += seconds;
            if (d.elapsed >= d.attack + d.hold + d.release) d.running = false;
        }
        duckEnd[static_cast<size_t>(g)] = d.GainAt(d.elapsed);
        // Reported before the parents are multiplied in below.
        _duckReported[static_cast<size_t>(g)].store(duckEnd[static_cast<size_t>(g)], std::memory_order_relaxed);
    }
    for (int g = 0; g < kGroupCount; ++g)
        for (int p = kParent[g]; p != kNoParent; p = kParent[p]) {
            // Relies on the one-level tree: Master has no parent, so its value is still its own
            // when Music and SFX take it.
            duckStart[static_cast<size_t>(g)] *= duckStart[static_cast<size_t>(p)];
            duckEnd[static_cast<size_t>(g)] *= duckEnd[static_cast<size_t>(p)];
        }

    for (size_t index = 0; index < _voices.size(); ++index) {
        Voice& v = _voices[index];
        if (!v.active || v.paused) continue;
        const size_t n = v.clip->sampleCount();
        const double length = static_cast<double>(n);
        // Clip samples per output frame: a clip at half the output rate steps by 0.5 at pitch 1
        // and by 1 at pitch 2.
        const double step = v.pitch * v.clip->sampleRate() / static_cast<double>(kSampleRate);
        bool ended = false;
        // A clip still being made is silent for now: the audio thread never waits.
        if (!out || !v.clip->ready()) {
            // Advance only: the same end and wrap rules as below, without samples.
            v.position += step * frames;
            if (v.position >= length) {
                // fmod handles several loops passed in one buffer: position 250 in a clip of 100
                // becomes 50.
                if (v.loop) v.position = std::fmod(v.position, length);
                else ended = true;
            }
        } else {
            const float* s = v.clip->samples().data();
            const size_t g = static_cast<size_t>(v.group);
            const float gain = v.volume * groupGain[g] * duckStart[g];
            // Zero when no duck moves: the plain constant gain.
            const float gainStep = v.volume * groupGain[g] * (duckEnd[g] - duckStart[g]) / static_cast<float>(frames);
            double pos = v.position;
            for (int i = 0; i < frames; ++i) {
                const size_t at = static_cast<size_t>(pos);
                const float frac = static_cast<float>(pos - static_cast<double>(at));
                const float a = s[at];
                // Past the last sample a loop blends into its first one, so the seam does not
                // click, and a one-shot blends to silence. Between 0.2 and 0.6 at fraction 0.25
                // the result is 0.3.
                const float b = at + 1 < n ? s[at + 1] : (v.loop ? s[0] : 0.0f);
                const float sample = (a + (b - a) * frac) * (gain + gainStep * static_cast<float>(i));
                out[2 * i] += sample;
                out[2 * i + 1] += sample;
                pos += step;
                // Checked after each step so that `at` stays below `n` on the next pass. A
                // one-shot leaves the rest of the buffer to the other voices.
                if (pos >= length) {
                    if (!v.loop) {
                        ended = true;
                        break;
                    }
                    pos = std::fmod(pos, length);
                }
            }
            v.position = pos;
        }
        if (ended) {
            Ended(index);
            continue;
        }
        // The cap keeps a very long position from spilling into the generation bits above it.
        const uint64_t fixed = std::min(static_cast<uint64_t>(v.position * kPositionScale), kPositionMask);
        _reports[index].progress.store((static_cast<uint64_t>(v.generation) << kPositionBits) | fixed, std::memory_order_release);
    }
    if (out)
        for (int i = 0; i < frames * kChannels; ++i) out[i] = Limit(out[i]);
    _mixedFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
}

}  // namespace Engine
