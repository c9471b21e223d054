/*
 * Turns a game moment into at most one new voice on the mixer. Play checks the cue's gap, picks
 * clip and pitch, asks the mixer for a voice, and only on success records the start, dips the
 * music and tells the observer. Fixed rules and live state sit in arrays indexed by the cue's enum
 * value. The state is static and unlocked, so it outlives a world and belongs to one thread.
 */
#include "game/effects/SoundCues.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"

namespace Corvalis::Scripts::Managers {

namespace {

// Sizes the tables below, whose rows must follow the enum's order. A new cue needs a row in both
// kRules and kNames: a row left out at the end compiles, but is filled with null and zero.
constexpr size_t kCues = static_cast<size_t>(SoundCue::Count);

// clip, volume, gap (s), voices, vary pitch, the music's dip under it (dB)
constexpr std::array<SoundCues::Rule, kCues> kRules{{
    {Engine::ClipNames::Appear, 0.45f, 0.06f, 3, true},
    {Engine::ClipNames::SwordClash, 0.4f, 0.05f, 4, true},
    {Engine::ClipNames::Arrow, 0.4f, 0.06f, 3, true},
    {Engine::ClipNames::ArrowHit, 0.45f, 0.06f, 3, true},
    {Engine::ClipNames::Spell, 0.7f, 0.15f, 3, false},
    {Engine::ClipNames::Merge, 0.75f, 0.1f, 2, false},
    {Engine::ClipNames::LevelUp, 0.6f, 0.2f, 2, false},
    {Engine::ClipNames::Death, 0.5f, 0.08f, 3, true},
    {Engine::ClipNames::Coin, 0.35f, 0.08f, 2, false},
    {Engine::ClipNames::Gem, 0.4f, 0.08f, 2, false},
    {Engine::ClipNames::Purchase, 0.7f, 0.05f, 2, false},
    {Engine::ClipNames::Refused, 0.6f, 0.15f, 1, false},
    {Engine::ClipNames::Click, 0.6f, 0.03f, 2, false},
    {Engine::ClipNames::WaveHorn, 0.8f, 0.5f, 1, false, -7.0f},
    {Engine::ClipNames::CastleHit, 0.55f, 0.2f, 2, true},
    {Engine::ClipNames::CastleFall, 1.0f, 0.5f, 1, false, -10.0f},
    {Engine::ClipNames::Victory, 0.9f, 0.5f, 1, false, -10.0f},
    {Engine::ClipNames::Defeat, 0.9f, 0.5f, 1, false, -10.0f},
}};

constexpr const char* kNames[kCues] = {"Appear", "MeleeBlow", "ArrowShot", "ArrowHit", "Spell",         "Merge",
                                       "LevelUp", "Death",     "Gold",      "Gems",     "Purchase",      "Refused",
                                       "Button",  "WaveAnnounced", "CastleHit", "CastleFalls", "Victory", "Defeat"};

// So far in the past that the first start passes whatever the gap.
constexpr double kNever = -1e300;

struct CueState {
    double lastStart = kNever;  // unscaled seconds
    uint64_t started = 0, refused = 0;
    uint32_t variation = 0;
};

// A function-local static is built on first use, so it does not depend on the order in which files
// initialise their globals.
SoundCues::StartObserver& Observer() {
    static SoundCues::StartObserver observer;
    return observer;
}

std::array<CueState, kCues>& States() {
    static std::array<CueState, kCues> states{};
    return states;
}

const Engine::AudioClipPtr& OwnClip(SoundCue cue) {
    // The library keeps built-ins for the process: looked up once.
    static const std::array<Engine::AudioClipPtr, kCues> clips = [] {
        std::array<Engine::AudioClipPtr, kCues> c{};
        for (size_t i = 0; i < kCues; ++i) c[i] = Engine::AudioClips::Find(kRules[i].clip);
        return c;
    }();
    return clips[static_cast<size_t>(cue)];
}

// Seven steps from -6 % to +6 %, visited in a scattered order.
float PitchFor(uint32_t n) {
    // Since 5 and 7 share no factor, each step comes once in every seven starts: n = 0 to 6 gives
    // 1.0, 1.02, 1.06, 1.04, 0.94, 0.98, 0.96.
    constexpr float steps[7] = {1.0f, 1.04f, 0.96f, 1.06f, 0.98f, 1.02f, 0.94f};
    return steps[(n * 5u) % 7u];
}

// Every pressed button ticks.
void OnAnyButtonPressed(const Engine::Button&) { SoundCues::Play(SoundCue::Button); }
// Exists for its initialiser, which installs the press observer; the comma operator then yields
// true.
const bool kButtonsTick = (Engine::Button::SetPressObserver(&OnAnyButtonPressed), true);

struct Measure {
    bool on = false;
    double seconds = 0;
    uint64_t calls = 0;
};
Measure& Measured() {
    static Measure m;
    return m;
}

// Adds the time from its making to its end to the measure, when on.
class Stopwatch {
public:
    // The switch is copied once, so turning measuring on in mid-call cannot make the destructor
    // use a start time that was not taken.
    Stopwatch() : _on(Measured().on) {
        if (_on) _start = std::chrono::steady_clock::now();
    }
    ~Stopwatch() {
        if (_on) Measured().seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    bool _on;
    std::chrono::steady_clock::time_point _start{};
};

}  // namespace

bool SoundCues::Play(SoundCue cue, const Engine::AudioClipPtr& clip) {
    // Declared first so that every return below is timed.
    const Stopwatch watch;
    ++Measured().calls;
    const size_t i = static_cast<size_t>(cue);
    // A value outside the table or a missing world counts as a call, but as neither a start nor a
    // refusal.
    if (i >= kCues || !Engine::World::HasCurrent()) return false;
    (void)kButtonsTick;
    CueState& state = States()[i];
    const Rule& rule = kRules[i];
    const double now = Engine::Time::unscaledTime();
    // Otherwise a last start at 120 s would silence the cue for the first two minutes of a clock
    // that began again at 0.
    if (now < state.lastStart) state.lastStart = kNever;  // the clock began anew (a new world)
    // A refusal leaves lastStart alone, so a steady stream still gets through: with a gap of 0.05
    // s, calls at 0, 0.03 and 0.06 s start, are refused and start.
    if (now - state.lastStart < rule.gapSeconds) {
        ++state.refused;
        return false;
    }
    Engine::AudioSystem* audio = Engine::World::Current().FindSystem<Engine::AudioSystem>();
    if (!audio) audio = &Engine::World::Current().GetSystem<Engine::AudioSystem>();
    Engine::AudioMixer::PlayParams params;
    params.clip = clip ? clip : OwnClip(cue);
    params.group = Engine::MixerGroup::SFX;
    params.volume = rule.volume;
    // The counter moves before the mixer answers, so a start it refuses uses up a pitch step too.
    params.pitch = rule.varyPitch ? PitchFor(state.variation++) : 1.0f;
    params.maxSameClip = rule.maxVoices;
    // Here 0 means no voice was given; lastStart is not moved, so the next call may try at once.
    if (audio->mixer().Play(params) == 0) {
        ++state.refused;
        return false;
    }
    state.lastStart = now;
    ++state.started;
    if (rule.duckDecibels < 0) {
        // A higher pitch plays the clip faster and so shortens it. A clip heard for 2 s holds the
        // dip for 1.92 s after the 0.08 s attack; one shorter than the attack holds it for 0.
        const float sounds = static_cast<float>(params.clip->length() / params.pitch);
        audio->mixer().Duck(Engine::MixerGroup::Music, rule.duckDecibels, kDuckAttackSeconds,
                            std::max(0.0f, sounds - kDuckAttackSeconds), kDuckReleaseSeconds);
    }
    if (Observer()) Observer()(cue, *params.clip, params.pitch);
    return true;
}

// The modulo keeps the index inside the table: Count, which is 18, reads row 0. Name answers "?"
// for such a value instead.
const SoundCues::Rule& SoundCues::RuleOf(SoundCue cue) noexcept { return kRules[static_cast<size_t>(cue) % kCues]; }
const char* SoundCues::Name(SoundCue cue) noexcept { return static_cast<size_t>(cue) < kCues ? kNames[static_cast<size_t>(cue)] : "?"; }
uint64_t SoundCues::Started(SoundCue cue) noexcept { return States()[static_cast<size_t>(cue) % kCues].started; }
uint64_t SoundCues::Refusals(SoundCue cue) noexcept { return States()[static_cast<size_t>(cue) % kCues].refused; }
// Also restarts the pitch sequences; the measuring switch and the observer stay as set.
void SoundCues::Reset() noexcept {
    States() = {};
    Measured().seconds = 0;
    Measured().calls = 0;
}
void SoundCues::SetMeasuring(bool on) noexcept { Measured().on = on; }
double SoundCues::SecondsSpent() noexcept { return Measured().seconds; }
uint64_t SoundCues::Calls() noexcept { return Measured().calls; }
// An empty function turns the observer off, as Play tests it before calling.
void SoundCues::SetStartObserver(StartObserver observer) { Observer() = std::move(observer); }

}  // namespace Corvalis::Scripts::Managers
