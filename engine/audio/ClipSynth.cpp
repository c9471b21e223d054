#include "engine/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <array>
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


// A state-variable filter over white noise whose cutoff glides from `fromHz`
// to `toHz`; `mode` 0 low-pass, 1 band-pass, 2 high-pass. Added at `start`
// with an envelope of `attack` seconds up and exponential `decay` per second.
struct NoiseShot {
    double start = 0, length = 0.2;
    double fromHz = 2000, toHz = 2000;
    double q = 0.5;  // damping: lower rings more
    int mode = 1;
    double amp = 1, attack = 0.002, decay = 10;
    uint32_t seed = 1;
};

void AddNoise(std::vector<float>& buf, const NoiseShot& n) {
    Noise noise{n.seed ? n.seed : 1u};
    const size_t first = static_cast<size_t>(n.start * kRate);
    const size_t count = static_cast<size_t>(n.length * kRate);
    double low = 0, band = 0;
    for (size_t i = 0; i < count && first + i < buf.size(); ++i) {
        const double t = i / kRate;
        const double cutoff = n.fromHz * std::pow(n.toHz / n.fromHz, t / n.length);
        const double f = 2 * std::sin(kPi * std::min(cutoff, kRate / 6) / kRate);
        const double high = noise.Next() - low - n.q * band;
        band += f * high;
        low += f * band;
        const double v = n.mode == 0 ? low : n.mode == 1 ? band : high;
        double env = n.amp * std::exp(-n.decay * t);
        if (t < n.attack) env *= t / n.attack;
        const double left = n.length - t;
        if (left < 0.01) env *= left / 0.01;
        buf[first + i] += static_cast<float>(env * v);
    }
}

// A struck bell or glass: inharmonic partials, the higher ones dying first.
void AddBell(std::vector<float>& buf, double start, double hz, double amp, double decay, double length) {
    const double ratio[] = {1.0, 2.76, 5.40, 8.93};
    const double level[] = {1.0, 0.55, 0.3, 0.15};
    for (int k = 0; k < 4; ++k) {
        if (hz * ratio[k] > 16000) break;
        Note n;
        n.start = start;
        n.length = length;
        n.hz = hz * ratio[k];
        n.amp = amp * level[k];
        n.attack = 0.001;
        n.release = 0.05;
        n.decay = decay * (1 + k * 0.8);
        AddNote(buf, n);
    }
}

// A drum body: a sine whose pitch falls fast, for kicks, toms and thuds.
void AddThump(std::vector<float>& buf, double start, double fromHz, double toHz, double amp, double length, double decay) {
    Note n;
    n.start = start;
    n.length = length;
    n.hz = fromHz;
    n.glideTo = toHz;
    n.amp = amp;
    n.attack = 0.001;
    n.release = std::min(0.03, length / 3);
    n.decay = decay;
    AddNote(buf, n);
}

// The chord tones of a triad on `root`: 0 major, 1 minor.
std::array<int, 3> Triad(int root, int minor) { return {root, root + (minor ? 3 : 4), root + 7}; }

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

std::vector<float> Appear() {
    std::vector<float> buf = Silence(0.4);
    // A puff: low noise that opens and closes, under a soft pop and a rising blip.
    NoiseShot puff;
    puff.length = 0.35;
    puff.fromHz = 300;
    puff.toHz = 1400;
    puff.q = 0.8;
    puff.mode = 0;
    puff.amp = 1.2;
    puff.attack = 0.02;
    puff.decay = 9;
    puff.seed = 0xA99Eu;
    AddNoise(buf, puff);
    AddThump(buf, 0, 180, 70, 0.6, 0.15, 18);
    Note blip;
    blip.start = 0.03;
    blip.length = 0.12;
    blip.hz = MidiToHz(79);
    blip.glideTo = MidiToHz(86);
    blip.amp = 0.25;
    blip.wave = Wave::Triangle;
    blip.decay = 12;
    AddNote(buf, blip);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> Thump() {
    std::vector<float> buf = Silence(0.35);
    // A heavy blow: a low body, a leather slap and a short scrape of metal.
    AddThump(buf, 0, 140, 55, 1.0, 0.3, 11);
    NoiseShot slap;
    slap.length = 0.08;
    slap.fromHz = 2500;
    slap.toHz = 600;
    slap.mode = 1;
    slap.amp = 1.5;
    slap.decay = 35;
    slap.seed = 0x7E1u;
    AddNoise(buf, slap);
    Note ring;
    ring.length = 0.25;
    ring.hz = 930;
    ring.amp = 0.2;
    ring.decay = 16;
    AddNote(buf, ring);
    Normalize(buf, 0.9f);
    return buf;
}

std::vector<float> MagicBolt() {
    std::vector<float> buf = Silence(0.4);
    // A zap: two detuned squares diving in pitch, with crackle.
    for (double d : {1.0, 1.013}) {
        Note z;
        z.length = 0.35;
        z.hz = 1400 * d;
        z.glideTo = 260 * d;
        z.amp = 0.35;
        z.wave = Wave::Square;
        z.attack = 0.003;
        z.release = 0.08;
        z.decay = 5;
        AddNote(buf, z);
    }
    NoiseShot crackle;
    crackle.length = 0.3;
    crackle.fromHz = 6000;
    crackle.toHz = 2000;
    crackle.mode = 2;
    crackle.amp = 0.35;
    crackle.decay = 9;
    crackle.seed = 0xB017u;
    AddNoise(buf, crackle);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> ArrowHit() {
    std::vector<float> buf = Silence(0.22);
    // A thunk into wood and leather: a short knock and a damped twang.
    AddThump(buf, 0, 320, 120, 0.9, 0.12, 30);
    NoiseShot knock;
    knock.length = 0.05;
    knock.fromHz = 1800;
    knock.toHz = 900;
    knock.mode = 1;
    knock.amp = 1.6;
    knock.decay = 60;
    knock.seed = 0xAB17u;
    AddNoise(buf, knock);
    Note shaft;
    shaft.start = 0.005;
    shaft.length = 0.2;
    shaft.hz = 410;
    shaft.amp = 0.25;
    shaft.wave = Wave::Triangle;
    shaft.decay = 22;
    shaft.vibratoHz = 38;
    shaft.vibratoDepth = 0.03;
    AddNote(buf, shaft);
    Normalize(buf, 0.85f);
    return buf;
}

std::vector<float> SpellBlizzard() {
    std::vector<float> buf = Silence(1.2);
    // Wind that howls up and down, with falling ice bells.
    NoiseShot wind;
    wind.length = 1.2;
    wind.fromHz = 500;
    wind.toHz = 2600;
    wind.q = 0.15;
    wind.mode = 1;
    wind.amp = 1.4;
    wind.attack = 0.25;
    wind.decay = 1.5;
    wind.seed = 0x1CEu;
    AddNoise(buf, wind);
    const int notes[] = {93, 88, 91, 86, 84};
    for (int k = 0; k < 5; ++k) AddBell(buf, 0.1 + 0.17 * k, MidiToHz(notes[k]), 0.3, 6, 0.5);
    FadeOut(buf, 0.05);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> SpellSlash() {
    std::vector<float> buf = Silence(0.7);
    // A wide sweep of the blade, then a ringing cut.
    NoiseShot sweep;
    sweep.length = 0.3;
    sweep.fromHz = 600;
    sweep.toHz = 5000;
    sweep.q = 0.3;
    sweep.mode = 1;
    sweep.amp = 1.6;
    sweep.attack = 0.12;
    sweep.decay = 4;
    sweep.seed = 0x51A5u;
    AddNoise(buf, sweep);
    const double hz[] = {1650, 2480, 3710};
    for (int k = 0; k < 3; ++k) {
        Note n;
        n.start = 0.22;
        n.length = 0.45;
        n.hz = hz[k];
        n.amp = 0.35 / (k + 1);
        n.decay = 7 + 3 * k;
        n.release = 0.05;
        AddNote(buf, n);
    }
    AddThump(buf, 0.22, 200, 60, 0.6, 0.2, 15);
    Normalize(buf, 0.85f);
    return buf;
}

std::vector<float> SpellVolley() {
    std::vector<float> buf = Silence(1.0);
    // Many bowstrings at once, then a hail of whooshes.
    for (int k = 0; k < 4; ++k) {
        Note twang;
        twang.start = 0.02 * k;
        twang.length = 0.2;
        twang.hz = 190 + 25 * k;
        twang.glideTo = 120 + 15 * k;
        twang.amp = 0.3;
        twang.wave = Wave::Triangle;
        twang.decay = 14;
        AddNote(buf, twang);
    }
    for (int k = 0; k < 7; ++k) {
        NoiseShot whoosh;
        whoosh.start = 0.18 + 0.09 * k;
        whoosh.length = 0.25;
        whoosh.fromHz = 4200 - 200 * k;
        whoosh.toHz = 800;
        whoosh.q = 0.35;
        whoosh.mode = 1;
        whoosh.amp = 0.9;
        whoosh.attack = 0.08;
        whoosh.decay = 6;
        whoosh.seed = 0xF1u + static_cast<uint32_t>(k) * 7919u;
        AddNoise(buf, whoosh);
    }
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> SpellWarCry() {
    std::vector<float> buf = Silence(1.1);
    // A war horn in fifths over two drum hits.
    for (int note : {50, 57}) {
        for (double d : {1.0, 1.006}) {
            Note horn;
            horn.start = 0.08;
            horn.length = 0.95;
            horn.hz = MidiToHz(note) * d;
            horn.amp = 0.3;
            horn.wave = Wave::Saw;
            horn.attack = 0.12;
            horn.release = 0.3;
            horn.vibratoHz = 5;
            horn.vibratoDepth = 0.006;
            AddNote(buf, horn);
        }
    }
    AddThump(buf, 0, 110, 45, 1.0, 0.35, 9);
    AddThump(buf, 0.25, 110, 45, 0.8, 0.35, 9);
    FadeOut(buf, 0.05);
    Normalize(buf, 0.85f);
    return buf;
}

std::vector<float> Merge() {
    std::vector<float> buf = Silence(0.9);
    // Two tones pulled together into one bright chord.
    Note a;
    a.length = 0.35;
    a.hz = MidiToHz(64);
    a.glideTo = MidiToHz(67);
    a.amp = 0.35;
    a.wave = Wave::Triangle;
    a.attack = 0.01;
    a.release = 0.05;
    AddNote(buf, a);
    Note b = a;
    b.hz = MidiToHz(72);
    b.glideTo = MidiToHz(67);
    AddNote(buf, b);
    for (int note : {67, 71, 74, 79}) {
        Note n;
        n.start = 0.33;
        n.length = 0.55;
        n.hz = MidiToHz(note);
        n.amp = 0.22;
        n.wave = Wave::Square;
        n.attack = 0.005;
        n.release = 0.25;
        n.decay = 3;
        AddNote(buf, n);
    }
    AddBell(buf, 0.33, MidiToHz(91), 0.25, 5, 0.5);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> LevelUp() {
    std::vector<float> buf = Silence(0.75);
    // A quick climb up a major arpeggio to a held top note.
    const int run[] = {72, 76, 79, 84, 88};
    for (int k = 0; k < 5; ++k) {
        Note n;
        n.start = 0.07 * k;
        n.length = k == 4 ? 0.4 : 0.09;
        n.hz = MidiToHz(run[k]);
        n.amp = 0.4;
        n.wave = Wave::Square;
        n.release = k == 4 ? 0.2 : 0.02;
        n.decay = k == 4 ? 4 : 0;
        n.vibratoHz = k == 4 ? 7 : 0;
        n.vibratoDepth = k == 4 ? 0.01 : 0;
        AddNote(buf, n);
    }
    Normalize(buf, 0.75f);
    return buf;
}

std::vector<float> Death() {
    std::vector<float> buf = Silence(0.55);
    // A groan that falls away, then the body hitting the ground.
    for (double d : {1.0, 1.5}) {
        Note groan;
        groan.length = 0.32;
        groan.hz = 210 * d;
        groan.glideTo = 95 * d;
        groan.amp = d == 1.0 ? 0.45 : 0.15;
        groan.wave = Wave::Saw;
        groan.attack = 0.02;
        groan.release = 0.08;
        groan.decay = 4;
        groan.vibratoHz = 11;
        groan.vibratoDepth = 0.02;
        AddNote(buf, groan);
    }
    AddThump(buf, 0.3, 95, 40, 0.9, 0.22, 16);
    NoiseShot dust;
    dust.start = 0.3;
    dust.length = 0.2;
    dust.fromHz = 900;
    dust.toHz = 300;
    dust.mode = 0;
    dust.amp = 0.8;
    dust.decay = 14;
    dust.seed = 0xDEADu;
    AddNoise(buf, dust);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> Gem() {
    std::vector<float> buf = Silence(0.6);
    // Glassy: two high bells a fifth apart, the second a beat later.
    AddBell(buf, 0, MidiToHz(88), 0.5, 5, 0.6);
    AddBell(buf, 0.07, MidiToHz(95), 0.45, 5, 0.53);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> Purchase() {
    std::vector<float> buf = Silence(0.65);
    // The drawer's clack, two coins and a bright bell: bought.
    NoiseShot clack;
    clack.length = 0.05;
    clack.fromHz = 3000;
    clack.toHz = 1500;
    clack.mode = 1;
    clack.amp = 1.5;
    clack.decay = 70;
    clack.seed = 0xCA54u;
    AddNoise(buf, clack);
    for (int k = 0; k < 2; ++k) {
        Note coin;
        coin.start = 0.05 + 0.06 * k;
        coin.length = 0.08;
        coin.hz = MidiToHz(k ? 88 : 83);
        coin.amp = 0.35;
        coin.wave = Wave::Square;
        coin.release = 0.02;
        AddNote(buf, coin);
    }
    AddBell(buf, 0.17, MidiToHz(96), 0.5, 4, 0.48);
    Normalize(buf, 0.8f);
    return buf;
}

std::vector<float> Refused() {
    std::vector<float> buf = Silence(0.32);
    // Two low buzzes, the second lower: not allowed.
    for (int k = 0; k < 2; ++k) {
        Note buzz;
        buzz.start = 0.14 * k;
        buzz.length = 0.12;
        buzz.hz = k ? 155 : 196;
        buzz.amp = 0.5;
        buzz.wave = Wave::Square;
        buzz.attack = 0.004;
        buzz.release = 0.02;
        AddNote(buf, buzz);
    }
    Normalize(buf, 0.7f);
    return buf;
}

std::vector<float> Click() {
    std::vector<float> buf = Silence(0.07);
    // A short wooden tick.
    AddThump(buf, 0, 1900, 900, 0.7, 0.04, 90);
    NoiseShot tick;
    tick.length = 0.015;
    tick.fromHz = 5000;
    tick.toHz = 3000;
    tick.mode = 1;
    tick.amp = 1.0;
    tick.decay = 200;
    tick.seed = 0xC11Cu;
    AddNoise(buf, tick);
    Normalize(buf, 0.6f);
    return buf;
}

std::vector<float> WaveHorn() {
    std::vector<float> buf = Silence(1.5);
    // A brass call: short, short, long, over a timpani roll.
    const int call[] = {62, 62, 69};
    const double at[] = {0, 0.18, 0.36};
    const double len[] = {0.15, 0.15, 1.05};
    for (int k = 0; k < 3; ++k) {
        for (double d : {1.0, 1.005, 0.996}) {
            Note n;
            n.start = at[k];
            n.length = len[k];
            n.hz = MidiToHz(call[k]) * d;
            n.amp = 0.28;
            n.wave = Wave::Saw;
            n.attack = 0.03;
            n.release = k == 2 ? 0.35 : 0.03;
            n.vibratoHz = k == 2 ? 5.5 : 0;
            n.vibratoDepth = k == 2 ? 0.006 : 0;
            AddNote(buf, n);
        }
    }
    for (int k = 0; k < 8; ++k) AddThump(buf, 0.36 + 0.05 * k, 95, 70, 0.25 + 0.05 * k, 0.2, 10);
    FadeOut(buf, 0.05);
    Normalize(buf, 0.85f);
    return buf;
}

std::vector<float> CastleHit() {
    std::vector<float> buf = Silence(0.5);
    // Stone struck: a deep boom, grit and a few pebbles.
    AddThump(buf, 0, 90, 38, 1.0, 0.45, 7);
    NoiseShot grit;
    grit.length = 0.3;
    grit.fromHz = 1200;
    grit.toHz = 250;
    grit.mode = 0;
    grit.amp = 1.2;
    grit.decay = 10;
    grit.seed = 0x570Eu;
    AddNoise(buf, grit);
    Noise rnd{0x9EBu};
    for (int k = 0; k < 5; ++k) {
        NoiseShot pebble;
        pebble.start = 0.06 + 0.3 * (rnd.Next() * 0.5 + 0.5);
        pebble.length = 0.03;
        pebble.fromHz = pebble.toHz = 2500 + 1500 * (rnd.Next() * 0.5 + 0.5);
        pebble.q = 0.1;
        pebble.mode = 1;
        pebble.amp = 0.5;
        pebble.decay = 80;
        pebble.seed = 0x100u + static_cast<uint32_t>(k);
        AddNoise(buf, pebble);
    }
    Normalize(buf, 0.9f);
    return buf;
}

std::vector<float> CastleFall() {
    std::vector<float> buf = Silence(2.8);
    // A crack, then a long rumble of falling stone with debris all through it.
    NoiseShot crack;
    crack.length = 0.12;
    crack.fromHz = 4000;
    crack.toHz = 900;
    crack.mode = 1;
    crack.amp = 2.0;
    crack.decay = 25;
    crack.seed = 0xC4ACu;
    AddNoise(buf, crack);
    NoiseShot rumble;
    rumble.start = 0.05;
    rumble.length = 2.7;
    rumble.fromHz = 420;
    rumble.toHz = 90;
    rumble.q = 0.6;
    rumble.mode = 0;
    rumble.amp = 3.0;
    rumble.attack = 0.15;
    rumble.decay = 1.1;
    rumble.seed = 0xFA11u;
    AddNoise(buf, rumble);
    for (int k = 0; k < 4; ++k) AddThump(buf, 0.1 + 0.45 * k, 80 - 8 * k, 32, 0.9 - 0.15 * k, 0.5, 6);
    Noise rnd{0xDEB1u};
    for (int k = 0; k < 22; ++k) {
        NoiseShot chunk;
        chunk.start = 0.15 + 2.2 * (rnd.Next() * 0.5 + 0.5);
        chunk.length = 0.06;
        chunk.fromHz = chunk.toHz = 700 + 2500 * (rnd.Next() * 0.5 + 0.5);
        chunk.q = 0.2;
        chunk.mode = 1;
        chunk.amp = 0.7;
        chunk.decay = 45;
        chunk.seed = 0x200u + static_cast<uint32_t>(k);
        AddNoise(buf, chunk);
    }
    FadeOut(buf, 0.3);
    Normalize(buf, 0.9f);
    return buf;
}

namespace {

// A four-bar loop in 4/4: a chord a bar, bass, an arpeggio, a pad and drums.
// Every sound ends inside the loop (or is short enough to be cut silently),
// so it repeats without a seam.
enum class Voice { Pluck, Bell, Square, Triangle };
struct Song {
    double bpm = 120;
    int roots[4] = {60, 57, 53, 55};   // MIDI roots of the bar chords
    int minor[4] = {0, 1, 0, 0};       // 1: a minor triad
    int bassOctave = -24;              // bass note = root + this
    Wave bassWave = Wave::Triangle;
    bool bassEighths = false;          // eighths in place of quarter notes
    Voice arp = Voice::Pluck;
    int arpOctave = 12;                // arpeggio note = chord tone + this
    int arpPerBar = 8;                 // notes a bar (8 = eighths, 16 = sixteenths)
    double arpAmp = 0.22;
    bool pad = false;                  // a held, detuned chord a bar
    Wave padWave = Wave::Triangle;
    int kickEvery = 2;                 // beats between kicks; 0 = none
    bool snare = false;                // on beats 2 and 4
    double hatAmp = 0.12;              // off-beat hats; 0 = none
    bool toms = false;                 // a tom fill in the last bar
    uint32_t seed = 0xB347u;
};

std::vector<float> Render(const Song& song, double seconds) {
    const double beat = 60.0 / song.bpm;
    std::vector<float> buf = Silence(seconds);
    const int pattern[16] = {0, 1, 2, 3, 2, 1, 2, 1, 0, 2, 1, 3, 2, 1, 0, 1};
    for (int bar = 0; bar < 4; ++bar) {
        const double barStart = bar * 4 * beat;
        const auto triad = Triad(song.roots[bar], song.minor[bar]);
        const int tones[4] = {triad[0], triad[1], triad[2], triad[0] + 12};
        const int bassNotes = song.bassEighths ? 8 : 4;
        for (int b = 0; b < bassNotes; ++b) {
            Note n;
            const double step = 4 * beat / bassNotes;
            n.start = barStart + b * step;
            n.length = step * 0.9;
            n.hz = MidiToHz(song.roots[bar] + song.bassOctave + (song.bassEighths && b % 2 ? 12 : 0));
            n.amp = song.bassEighths ? 0.32 : 0.45;
            n.wave = song.bassWave;
            n.release = 0.04;
            n.decay = song.bassEighths ? 5 : 2.5;
            AddNote(buf, n);
        }
        const double arpStep = 4 * beat / song.arpPerBar;
        for (int e = 0; e < song.arpPerBar; ++e) {
            const double hz = MidiToHz(tones[pattern[e % 16]] + song.arpOctave);
            const double at = barStart + e * arpStep;
            switch (song.arp) {
                case Voice::Bell: AddBell(buf, at, hz, song.arpAmp, 4, std::min(arpStep * 2.5, seconds - at)); break;
                case Voice::Pluck:
                case Voice::Square:
                case Voice::Triangle: {
                    Note n;
                    n.start = at;
                    n.length = arpStep;
                    n.hz = hz;
                    n.amp = song.arpAmp;
                    n.wave = song.arp == Voice::Square ? Wave::Square : song.arp == Voice::Triangle ? Wave::Triangle : Wave::Sine;
                    n.attack = 0.004;
                    n.release = 0.03;
                    n.decay = song.arp == Voice::Square ? 9 : 7;
                    AddNote(buf, n);
                    break;
                }
            }
        }
        if (song.pad) {
            for (int t : triad) {
                for (double d : {1.0, 1.004}) {
                    Note n;
                    n.start = barStart;
                    n.length = 4 * beat;
                    n.hz = MidiToHz(t) * d;
                    n.amp = 0.08;
                    n.wave = song.padWave;
                    n.attack = beat;
                    n.release = beat;
                    AddNote(buf, n);
                }
            }
        }
    }
    Noise noise{song.seed};
    for (int b = 0; b < 16; ++b) {
        if (song.kickEvery > 0 && b % song.kickEvery == 0) AddThump(buf, b * beat, 120, 45, 0.7, 0.18, 14);
        if (song.snare && b % 2 == 1) {
            NoiseShot snare;
            snare.start = b * beat;
            snare.length = 0.15;
            snare.fromHz = 2500;
            snare.toHz = 1500;
            snare.q = 0.9;
            snare.mode = 1;
            snare.amp = 0.8;
            snare.decay = 22;
            snare.seed = song.seed + static_cast<uint32_t>(b);
            AddNoise(buf, snare);
            AddThump(buf, b * beat, 220, 160, 0.25, 0.1, 25);
        }
        if (song.hatAmp > 0) {
            const size_t at = static_cast<size_t>((b + 0.5) * beat * kRate);
            float prev = 0;
            for (size_t i = 0; i < static_cast<size_t>(0.04 * kRate) && at + i < buf.size(); ++i) {
                const float w = noise.Next();
                buf[at + i] += static_cast<float>(song.hatAmp * std::exp(-static_cast<double>(i) / (0.008 * kRate)) * (w - prev));
                prev = w;
            }
        }
    }
    if (song.toms)
        for (int k = 0; k < 4; ++k) AddThump(buf, (14 + 0.5 * k) * beat, 200 - 30 * k, 90 - 10 * k, 0.55, 0.22, 10);
    FadeOut(buf, 0.004);
    Normalize(buf, 0.6f);
    return buf;
}

}  // namespace

std::vector<float> MusicIce() {
    // The ice castle: D minor, slow, bells over a cold pad; no kick, a faint shaker.
    Song s;
    s.bpm = 84;
    const int roots[4] = {62, 58, 60, 57};  // Dm Bb C Am
    const int minor[4] = {1, 0, 0, 1};
    std::copy(roots, roots + 4, s.roots);
    std::copy(minor, minor + 4, s.minor);
    s.arp = Voice::Bell;
    s.arpOctave = 12;
    s.arpPerBar = 8;
    s.arpAmp = 0.18;
    s.pad = true;
    s.padWave = Wave::Triangle;
    s.kickEvery = 0;
    s.hatAmp = 0.05;
    s.bassWave = Wave::Sine;
    s.seed = 0x1CE0u;
    return Render(s, 16 * 60.0 / 84);
}

std::vector<float> MusicStone() {
    // The stone castle: A minor, driving, saw bass in eighths, square stabs, full drums.
    Song s;
    s.bpm = 104;
    const int roots[4] = {57, 53, 55, 52};  // Am F G E
    const int minor[4] = {1, 0, 0, 0};
    std::copy(roots, roots + 4, s.roots);
    std::copy(minor, minor + 4, s.minor);
    s.bassWave = Wave::Saw;
    s.bassEighths = true;
    s.arp = Voice::Square;
    s.arpOctave = 0;
    s.arpPerBar = 8;
    s.arpAmp = 0.16;
    s.kickEvery = 1;
    s.snare = true;
    s.hatAmp = 0.1;
    s.toms = true;
    s.seed = 0x570Eu;
    return Render(s, 16 * 60.0 / 104);
}

std::vector<float> MusicMenu() {
    // The menu: F major, calm, a triangle arpeggio over a warm pad and a soft heartbeat kick.
    Song s;
    s.bpm = 76;
    const int roots[4] = {65, 62, 58, 60};  // F Dm Bb C
    const int minor[4] = {0, 1, 0, 0};
    std::copy(roots, roots + 4, s.roots);
    std::copy(minor, minor + 4, s.minor);
    s.arp = Voice::Triangle;
    s.arpOctave = 0;
    s.arpPerBar = 8;
    s.arpAmp = 0.24;
    s.pad = true;
    s.padWave = Wave::Sine;
    s.kickEvery = 4;
    s.hatAmp = 0;
    s.seed = 0x3E11u;
    return Render(s, 16 * 60.0 / 76);
}

std::span<const Builtin> Builtins() {
    // The lengths are the ones each synthesizer makes its buffer of.
    static const Builtin builtins[] = {
        {ClipNames::SwordClash, 0.45, &SwordClash}, {ClipNames::Arrow, 0.35, &Arrow},
        {ClipNames::Spell, 0.9, &Spell},            {ClipNames::Coin, 0.4, &Coin},
        {ClipNames::Victory, 1.8, &Victory},        {ClipNames::Defeat, 1.8, &Defeat},
        {ClipNames::Music, 8.0, &MusicLoop},
        {ClipNames::Appear, 0.4, &Appear},          {ClipNames::Thump, 0.35, &Thump},
        {ClipNames::MagicBolt, 0.4, &MagicBolt},    {ClipNames::ArrowHit, 0.22, &ArrowHit},
        {ClipNames::SpellBlizzard, 1.2, &SpellBlizzard}, {ClipNames::SpellSlash, 0.7, &SpellSlash},
        {ClipNames::SpellVolley, 1.0, &SpellVolley}, {ClipNames::SpellWarCry, 1.1, &SpellWarCry},
        {ClipNames::Merge, 0.9, &Merge},            {ClipNames::LevelUp, 0.75, &LevelUp},
        {ClipNames::Death, 0.55, &Death},           {ClipNames::Gem, 0.6, &Gem},
        {ClipNames::Purchase, 0.65, &Purchase},     {ClipNames::Refused, 0.32, &Refused},
        {ClipNames::Click, 0.07, &Click},           {ClipNames::WaveHorn, 1.5, &WaveHorn},
        {ClipNames::CastleHit, 0.5, &CastleHit},    {ClipNames::CastleFall, 2.8, &CastleFall},
        {ClipNames::MusicIce, 16 * 60.0 / 84, &MusicIce}, {ClipNames::MusicStone, 16 * 60.0 / 104, &MusicStone},
        {ClipNames::MusicMenu, 16 * 60.0 / 76, &MusicMenu},
    };
    return builtins;
}

}  // namespace Engine::ClipSynth
