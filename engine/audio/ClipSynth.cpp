#include "engine/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/audio/AudioClip.h"

namespace Engine::ClipSynth {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kRate = kSynthSampleRate;

// xorshift32: deterministic white noise in [-1, 1].
struct Noise {
    uint32_t state;
    float Next() noexcept {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483647.5f - 1.0f;
    }
};

std::vector<float> Silence(double seconds) { return std::vector<float>(SampleCount(seconds), 0.0f); }

double MidiToHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

enum class Wave { Sine, Triangle, Square, Saw };

// A few partials only, so nothing aliases at 48 kHz.
double Oscillator(Wave w, double phase) {
    switch (w) {
        case Wave::Sine: return std::sin(phase);
        case Wave::Triangle:
            return (8 / (kPi * kPi)) * (std::sin(phase) - std::sin(3 * phase) / 9 + std::sin(5 * phase) / 25);
        case Wave::Square:
            return (4 / kPi) * (std::sin(phase) + std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5 + std::sin(7 * phase) / 7) * 0.8;
        case Wave::Saw:
            return (2 / kPi) * (std::sin(phase) - std::sin(2 * phase) / 2 + std::sin(3 * phase) / 3 - std::sin(4 * phase) / 4) * 0.8;
    }
    return 0;
}

struct Note {
    double start = 0;    // seconds
    double length = 0;   // seconds; the note is silent outside [start, start + length)
    double hz = 440;
    double amp = 1;
    Wave wave = Wave::Sine;
    double attack = 0.005;   // seconds of linear rise
    double release = 0.02;   // seconds of linear fall at the end
    double decay = 0;        // exponential decay rate per second (0 = sustained)
    double vibratoHz = 0, vibratoDepth = 0;  // depth in fractions of the frequency
    double glideTo = 0;      // end frequency of an exponential glide (0 = none)
};

void AddNote(std::vector<float>& buf, const Note& n) {
    const size_t first = static_cast<size_t>(n.start * kRate);
    const size_t count = static_cast<size_t>(n.length * kRate);
    double phase = 0;
    for (size_t i = 0; i < count && first + i < buf.size(); ++i) {
        const double t = i / kRate;
        double hz = n.hz;
        if (n.glideTo > 0) hz = n.hz * std::pow(n.glideTo / n.hz, t / n.length);
        if (n.vibratoDepth > 0) hz *= 1 + n.vibratoDepth * std::sin(kTwoPi * n.vibratoHz * t);
        phase += kTwoPi * hz / kRate;
        double env = n.amp;
        if (t < n.attack) env *= t / n.attack;
        const double left = n.length - t;
        if (left < n.release) env *= left / n.release;
        if (n.decay > 0) env *= std::exp(-n.decay * t);
        buf[first + i] += static_cast<float>(env * Oscillator(n.wave, phase));
    }
}

void Normalize(std::vector<float>& buf, float peak) {
    float m = 0;
    for (float s : buf) m = std::max(m, std::fabs(s));
    if (m <= 0) return;
    const float k = peak / m;
    for (float& s : buf) s *= k;
}

// Fades the last `seconds` to zero so a clip never ends on a click.
void FadeOut(std::vector<float>& buf, double seconds) {
    const size_t n = std::min(buf.size(), static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i) buf[buf.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

}  // namespace

std::vector<float> SwordClash() {
    std::vector<float> buf = Silence(0.45);
    // Inharmonic metal partials with their own decays, a beating pair for shimmer.
    const double hz[] = {1250, 2710, 2727, 3920, 5380, 7100};
    const double amp[] = {1.0, 0.7, 0.5, 0.55, 0.4, 0.25};
    const double decay[] = {9, 12, 12, 15, 20, 26};
    for (int k = 0; k < 6; ++k) {
        Note n;
        n.length = 0.45;
        n.hz = hz[k];
        n.amp = amp[k];
        n.attack = 0.001;
        n.release = 0.05;
        n.decay = decay[k];
        AddNote(buf, n);
    }
    // The strike: a short burst of bright (differenced) noise.
    Noise noise{0x5EED1u};
    float prev = 0;
    for (size_t i = 0; i < static_cast<size_t>(0.03 * kRate); ++i) {
        const float w = noise.Next();
        const double env = std::exp(-static_cast<double>(i) / (0.006 * kRate));
        buf[i] += static_cast<float>(2.0 * env * (w - prev));
        prev = w;
    }
    Normalize(buf, 0.9f);
    return buf;
}

std::vector<float> Arrow() {
    std::vector<float> buf = Silence(0.35);
    // Whoosh: noise through a resonant low-pass whose cutoff sweeps down.
    Noise noise{0xA770u};
    double low = 0, band = 0;
    for (size_t i = 0; i < buf.size(); ++i) {
        const double t = i / kRate;
        const double u = t / 0.35;
        const double cutoff = 3200 * std::pow(700.0 / 3200.0, u);
        const double f = 2 * std::sin(kPi * cutoff / kRate);
        const double q = 0.35;
        const double high = noise.Next() - low - q * band;
        band += f * high;
        low += f * band;
        const double env = std::pow(std::sin(kPi * u), 2);
        buf[i] += static_cast<float>(0.8 * env * band);
    }
    // The bow string: a low twang that drops in pitch.
    Note twang;
    twang.length = 0.2;
    twang.hz = 220;
    twang.glideTo = 140;
    twang.amp = 0.6;
    twang.wave = Wave::Triangle;
    twang.attack = 0.002;
    twang.release = 0.03;
    twang.decay = 14;
    AddNote(buf, twang);
    Normalize(buf, 0.85f);
    return buf;
}

std::vector<float> Spell() {
    std::vector<float> buf = Silence(0.9);
    // Three detuned voices glide an octave up with vibrato.
    const double detune[] = {1.0, 1.007, 0.994};
    for (double d : detune) {
        Note n;
        n.length = 0.9;
        n.hz = 440 * d;
        n.glideTo = 880 * d;
        n.amp = 0.35;
        n.wave = Wave::Saw;
        n.attack = 0.06;
        n.release = 0.35;
        n.vibratoHz = 6;
        n.vibratoDepth = 0.012;
        AddNote(buf, n);
    }
    // Sparkles: short high blips at fixed pseudo-random moments.
    Noise rnd{0x5BE11u};
    for (int k = 0; k < 14; ++k) {
        Note s;
        s.start = 0.05 + 0.7 * (rnd.Next() * 0.5 + 0.5);
        s.length = 0.08;
        s.hz = 2000 + 2000 * (rnd.Next() * 0.5 + 0.5);
        s.amp = 0.25;
        s.attack = 0.003;
        s.release = 0.02;
        s.decay = 30;
        AddNote(buf, s);
    }
    Normalize(buf, 0.85f);
    return buf;
}

std::vector<float> Coin() {
    std::vector<float> buf = Silence(0.4);
    Note first;
    first.length = 0.08;
    first.hz = MidiToHz(83);  // B5
    first.amp = 0.6;
    first.wave = Wave::Square;
    first.attack = 0.002;
    first.release = 0.01;
    AddNote(buf, first);
    Note second = first;
    second.start = 0.08;
    second.length = 0.32;
    second.hz = MidiToHz(88);  // E6
    second.decay = 7;
    second.release = 0.05;
    AddNote(buf, second);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> Victory() {
    std::vector<float> buf = Silence(1.8);
    const int arpeggio[] = {72, 76, 79};  // C5 E5 G5
    for (int k = 0; k < 3; ++k) {
        Note n;
        n.start = 0.15 * k;
        n.length = 0.16;
        n.hz = MidiToHz(arpeggio[k]);
        n.amp = 0.5;
        n.wave = Wave::Square;
        n.release = 0.03;
        AddNote(buf, n);
    }
    // The held C major chord under a high C.
    const int chord[] = {72, 76, 79, 84};
    for (int note : chord) {
        Note n;
        n.start = 0.45;
        n.length = 1.35;
        n.hz = MidiToHz(note);
        n.amp = note == 84 ? 0.45 : 0.3;
        n.wave = note == 84 ? Wave::Square : Wave::Triangle;
        n.attack = 0.01;
        n.release = 0.5;
        n.decay = 0.8;
        n.vibratoHz = 5;
        n.vibratoDepth = 0.004;
        AddNote(buf, n);
    }
    FadeOut(buf, 0.02);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> Defeat() {
    std::vector<float> buf = Silence(1.8);
    const int fall[] = {67, 63, 60};  // G4 Eb4 C4
    for (int k = 0; k < 3; ++k) {
        Note n;
        n.start = 0.35 * k;
        n.length = 0.36;
        n.hz = MidiToHz(fall[k]);
        n.amp = 0.5;
        n.wave = Wave::Triangle;
        n.release = 0.06;
        n.decay = 1.5;
        AddNote(buf, n);
    }
    // A low C minor chord that sags in pitch as it dies.
    const int chord[] = {48, 51, 55};  // C3 Eb3 G3
    for (int note : chord) {
        Note n;
        n.start = 1.05;
        n.length = 0.75;
        n.hz = MidiToHz(note);
        n.glideTo = MidiToHz(note) * 0.97;
        n.amp = 0.4;
        n.wave = Wave::Saw;
        n.attack = 0.01;
        n.release = 0.4;
        n.decay = 1.2;
        AddNote(buf, n);
    }
    FadeOut(buf, 0.02);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> MusicLoop() {
    // 120 bpm, four bars of 4/4 (8 s): C – Am – F – G. Every note ends inside
    // the loop, so it repeats without a seam.
    constexpr double beat = 0.5;
    std::vector<float> buf = Silence(16 * beat);
    const int bass[] = {48, 45, 41, 43};  // C3 A2 F2 G2
    const int tones[4][4] = {{72, 76, 79, 84}, {69, 72, 76, 81}, {65, 69, 72, 77}, {67, 71, 74, 79}};
    const int pattern[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int bar = 0; bar < 4; ++bar) {
        const double barStart = bar * 4 * beat;
        for (int b = 0; b < 4; ++b) {
            Note n;
            n.start = barStart + b * beat;
            n.length = beat * 0.9;
            n.hz = MidiToHz(bass[bar]);
            n.amp = 0.5;
            n.wave = Wave::Triangle;
            n.release = 0.05;
            n.decay = 2.5;
            AddNote(buf, n);
        }
        for (int e = 0; e < 8; ++e) {
            Note n;
            n.start = barStart + e * beat / 2;
            n.length = beat / 2;
            n.hz = MidiToHz(tones[bar][pattern[e]]);
            n.amp = 0.22;
            n.attack = 0.004;
            n.release = 0.03;
            n.decay = 7;
            AddNote(buf, n);
        }
    }
    // Kick on beats 1 and 3, a soft hat on every off-beat.
    Noise noise{0xB347u};
    for (int b = 0; b < 16; ++b) {
        if (b % 2 == 0) {
            Note kick;
            kick.start = b * beat;
            kick.length = 0.18;
            kick.hz = 120;
            kick.glideTo = 45;
            kick.amp = 0.7;
            kick.attack = 0.001;
            kick.release = 0.03;
            kick.decay = 14;
            AddNote(buf, kick);
        }
        const size_t at = static_cast<size_t>((b + 0.5) * beat * kRate);
        float prev = 0;
        for (size_t i = 0; i < static_cast<size_t>(0.04 * kRate) && at + i < buf.size(); ++i) {
            const float w = noise.Next();
            buf[at + i] += static_cast<float>(0.12 * std::exp(-static_cast<double>(i) / (0.008 * kRate)) * (w - prev));
            prev = w;
        }
    }
    Normalize(buf, 0.6f);
    return buf;
}

std::span<const Builtin> Builtins() {
    // The lengths are the ones each synthesizer makes its buffer of.
    static const Builtin builtins[] = {
        {ClipNames::SwordClash, 0.45, &SwordClash}, {ClipNames::Arrow, 0.35, &Arrow},
        {ClipNames::Spell, 0.9, &Spell},            {ClipNames::Coin, 0.4, &Coin},
        {ClipNames::Victory, 1.8, &Victory},        {ClipNames::Defeat, 1.8, &Defeat},
        {ClipNames::Music, 8.0, &MusicLoop},
    };
    return builtins;
}

}  // namespace Engine::ClipSynth
