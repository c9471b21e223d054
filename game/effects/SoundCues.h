// SoundCues: the game's one-shot sounds, one cue for each moment a player
// causes or sees (a spawn, a blow, a purchase, a button, a fallen castle…).
//
// The places that raise those moments call `SoundCues::Play(cue)`, or pass
// an authored clip (a unit's attack or death sound, a spell's cast sound) to
// be heard in place of the cue's own. Every cue plays on "Master/SFX" with a
// volume of its own and two limits, so a battle of hundreds of fighters
// stays a battle and not a wall of noise: a cue starts again only after a
// short gap (its `gapSeconds`, real time), and one clip sounds at most
// `maxVoices` times at once. A refused start costs a comparison; an
// accepted one, a scan of the mixer's voice table and one posted command.
// Nothing waits on the audio thread.
//
// The loud one-off moments (a wave announced, a castle falling, victory,
// defeat) dip the music under them for as long as they sound: a short gain
// envelope on "Master/Music" that the mixer runs on the audio thread, so
// the moment is heard and the music comes back after it by itself.
//
// Repeated cues (blows, shots, deaths, spawns) vary their pitch a little
// from start to start, on a counter of their own: the game's random numbers
// are not touched, so sound never changes a battle.
//
// Main thread only. With no world, no sound.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/audio/AudioClip.h"

namespace Corvalis::Scripts::Managers {

enum class SoundCue : uint8_t {
    Appear,         // fighters appear where a card was used
    MeleeBlow,      // a blow lands
    ArrowShot,      // a shot leaves a bow (or a staff)
    ArrowHit,       // a shot strikes home
    Spell,          // an area spell pulses
    Merge,          // two warriors become one
    LevelUp,        // a card's level rose and its fighters show it
    Death,          // a fighter falls
    Gold,           // gold earned
    Gems,           // gems earned
    Purchase,       // gold or gems spent
    Refused,        // a purchase the wallet cannot pay
    Button,         // a button pressed
    WaveAnnounced,  // the wave announcement shows
    CastleHit,      // a castle or gate takes a blow or a shot
    CastleFalls,    // a castle falls
    Victory,        // the victory screen shows
    Defeat,         // the defeat screen shows
    Count
};

class SoundCues {
public:
    struct Rule {
        const char* clip;   // built-in clip name
        float volume;       // linear, 0..1
        float gapSeconds;   // real seconds, >= 0: the least time between two starts
        int maxVoices;      // >= 1: voices of one clip at once
        bool varyPitch;     // a few percent up or down each start
        float duckDecibels = 0;  // <= 0: how far the music dips while it sounds (0: not at all)
    };
    // The music's dip under a loud cue: down in `kDuckAttackSeconds`, held
    // while the cue's clip sounds, back up over `kDuckReleaseSeconds`.
    static constexpr float kDuckAttackSeconds = 0.08f;
    static constexpr float kDuckReleaseSeconds = 0.8f;

    // Starts the cue's sound, or `clip` in its place when one is given.
    // False when a limit refused it or there is no world to hear it.
    static bool Play(SoundCue cue, const Engine::AudioClipPtr& clip = nullptr);

    [[nodiscard]] static const Rule& RuleOf(SoundCue cue) noexcept;
    [[nodiscard]] static const char* Name(SoundCue cue) noexcept;
    // Starts and refusals since the process began (or Reset).
    [[nodiscard]] static uint64_t Started(SoundCue cue) noexcept;
    [[nodiscard]] static uint64_t Refusals(SoundCue cue) noexcept;
    // Forgets counts and gaps (a fresh world in tests).
    static void Reset() noexcept;

    // Told of every start (the cue, its clip and pitch): for tests and tools
    // that line the output up with the moments; none by default.
    // Main-thread seconds spent in Play while measuring is on (benchmarks);
    // off by default, when Play reads no clock.
    static void SetMeasuring(bool on) noexcept;
    [[nodiscard]] static double SecondsSpent() noexcept;
    // Calls of Play, started or refused, since the process began (or Reset).
    [[nodiscard]] static uint64_t Calls() noexcept;

    using StartObserver = std::function<void(SoundCue, const Engine::AudioClip&, float pitch)>;
    static void SetStartObserver(StartObserver observer);
};

}  // namespace Corvalis::Scripts::Managers
