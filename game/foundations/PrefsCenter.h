// Saved state: one typed property per stored key of the player's progress.
//
// Progress that outlives a run lives in the engine's stored settings, a
// persistent store of 32-bit integers; this is the only code that touches
// it, and the one place its keys and value formats are fixed — a save
// written by one build must read the same in every other. Three formats sit
// on the store's entries:
//
//   integer  one entry; a missing key reads as the property's default.
//   boolean  one entry, 1 for true and 0 for false; only an entry equal to
//            exactly 1 reads true (2, -1 or a missing key read false).
//   64-bit   two entries: key + "_lowBits" holds bits 0–31 and key +
//            "_highBits" bits 32–63, each as the bit pattern of a signed
//            32-bit integer (a logical shift, so -1 is stored as -1 and -1).
//            Each half falls back to the matching half of the default. The
//            low half is written first.
//
// Getters read the store on every call; nothing is cached here. Setters
// write, then flush to disk before they return, so a value set is a value
// kept even if the game is killed the next moment. Nothing is saved on quit.
// Main thread only.
#pragma once

#include <cstdint>
#include <string_view>

namespace Corvalis::Scripts::Utils {

class PrefsCenter {
public:
    [[nodiscard]] static bool TutorialPassed();
    static void SetTutorialPassed(bool value);

    [[nodiscard]] static int64_t Gold();
    static void SetGold(int64_t value);
    [[nodiscard]] static int64_t Gems();
    static void SetGems(int64_t value);

    // Card levels per unit type, 1 for a fresh card; Infantry is the warrior (type 1).
    [[nodiscard]] static int InfantryActiveLevel();
    static void SetInfantryActiveLevel(int value);
    [[nodiscard]] static int InfantryIdleLevel();
    static void SetInfantryIdleLevel(int value);

    [[nodiscard]] static bool ArcherUnlocked();
    static void SetArcherUnlocked(bool value);
    [[nodiscard]] static int ArcherActiveLevel();
    static void SetArcherActiveLevel(int value);
    [[nodiscard]] static int ArcherIdleLevel();
    static void SetArcherIdleLevel(int value);

    [[nodiscard]] static bool MageUnlocked();
    static void SetMageUnlocked(bool value);
    [[nodiscard]] static int MageActiveLevel();
    static void SetMageActiveLevel(int value);
    [[nodiscard]] static int MageIdleLevel();
    static void SetMageIdleLevel(int value);

    [[nodiscard]] static bool CavalryUnlocked();
    static void SetCavalryUnlocked(bool value);
    [[nodiscard]] static int CavalryActiveLevel();
    static void SetCavalryActiveLevel(int value);
    [[nodiscard]] static int CavalryIdleLevel();
    static void SetCavalryIdleLevel(int value);

    // The wave most recently advanced to; written, never read back by the game.
    [[nodiscard]] static int Wave();
    static void SetWave(int value);
    // Waves in a match once the tutorial is passed; 5 on a fresh install.
    [[nodiscard]] static int MaxWave();
    static void SetMaxWave(int value);

    // The player's own settings (the settings panels).
    // Music and sound-effect volumes, percent 0..100; 100 on a fresh install.
    [[nodiscard]] static int MusicVolume();
    static void SetMusicVolume(int value);
    [[nodiscard]] static int SoundVolume();
    static void SetSoundVolume(int value);
    // Edge smoothing: 0 auto (off on a software rasteriser), 1 never, 2 always; read when a window opens.
    [[nodiscard]] static int Multisampling();
    static void SetMultisampling(int value);
    // Camera shakes kept small; off on a fresh install.
    [[nodiscard]] static bool ReducedShake();
    static void SetReducedShake(bool value);

    // The three formats, for any key.
    [[nodiscard]] static int GetInt(std::string_view key, int defaultValue);
    static void SetInt(std::string_view key, int value);
    [[nodiscard]] static bool GetBool(std::string_view key);
    static void SetBool(std::string_view key, bool value);
    [[nodiscard]] static int64_t GetLong(std::string_view key, int64_t defaultValue);
    static void SetLong(std::string_view key, int64_t value);
};

}  // namespace Corvalis::Scripts::Utils
