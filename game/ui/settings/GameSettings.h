// GameSettings: the player's own settings, as the game applies them.
//
// Music and sound volumes are percentages (0..100) stored through
// PrefsCenter and heard at once: each maps to its mixer group's exposed
// volume ("MusicVolume", "SFXVolume") on a square law, so the slider's
// middle sounds like half as loud (50 % is -12 dB) and 0 is silence.
// Multisampling is read by the window when it opens (a restart applies it).
// ReducedShake is for whatever shakes the camera: it asks here.
//
// Main thread only. Every setter stores and flushes before it returns.
#pragma once

namespace Corvalis::Scripts::UI {

class GameSettings {
public:
    static constexpr int kMaxVolume = 100;

    [[nodiscard]] static int MusicVolume();
    [[nodiscard]] static int SoundVolume();
    // Clamped to 0..100, stored, and applied to the mixer.
    static void SetMusicVolume(int percent);
    static void SetSoundVolume(int percent);
    // Writes both stored volumes into the world's mixer (at boot and after a change).
    static void ApplyVolumes();
    // The exposed volume in decibels for a percentage.
    [[nodiscard]] static float VolumeDecibels(int percent) noexcept;

    // 0 auto, 1 never, 2 always (anything else stored reads as auto).
    [[nodiscard]] static int Multisampling();
    static void SetMultisampling(int value);

    // Whether camera shakes should be kept small.
    [[nodiscard]] static bool ReducedShake();
    static void SetReducedShake(bool value);
};

}  // namespace Corvalis::Scripts::UI
