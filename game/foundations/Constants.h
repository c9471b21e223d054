// Names shared across the game: scenes, tags, layers, material properties and
// audio mixer groups.
//
// Scene names are what the scene manager loads by; tags mark the two sides'
// units and the two ground areas; layer names select what physics queries
// hit; the shader names are the unit highlight's material properties; the
// audio names are the mixer's groups and exposed volumes. They are the
// content's names too, so changing one here means changing the content.
#pragma once

#include <cstdint>

namespace Corvalis::Scripts::ApplicationCore {

struct Constants {
    static constexpr const char* Resources = "/_Marrowfen/Resources/";

    struct Scenes {
        static constexpr const char* GlobalManagers = "GlobalManagers";
        static constexpr const char* Tutorial = "Tutorial";
        static constexpr const char* MainMenu = "MainMenu";
        static constexpr const char* MainCastle = "G_Main_Castle";
        static constexpr const char* StoneCastle = "G_Stone_Castle";
        static constexpr const char* IceCastle = "G_Ice_Castle";
    };

    struct Tags {
        static constexpr const char* Player = "Player";
        static constexpr const char* Opponent = "Opponent";
    };

    struct LayerNames {
        static constexpr const char* Canvas3DObject = "Canvas3DObject";
        static constexpr const char* PlayingField = "PlayingField";
        static constexpr const char* Placeable = "Placeable";
        static constexpr const char* ForbiddenArea = "ForbiddenArea";
        static constexpr const char* PlacementArea = "PlacementArea";
        static constexpr const char* Player = "Player";
        static constexpr const char* Opponent = "Opponent";
    };

    struct Shaders {
        static constexpr const char* FresnelColor = "_FresnelColor";
        static constexpr const char* FresnelBias = "_FresnelBias";
        static constexpr const char* FresnelMultiplier = "_FresnelMultiplier";
    };

    // Who holds the game still (Engine::Time::Freeze) and the battlefield's
    // taps (InputManager::HoldTaps), each on its own bit, so a lesson and the
    // pause screen may end in either order without undoing one another.
    struct Holds {
        static constexpr uint32_t Lesson = 1u << 0;
        static constexpr uint32_t Pause = 1u << 1;
    };

    struct Audio {
        static constexpr const char* AudioMixerMaster = "Master";
        static constexpr const char* AudioMixerMusic = "Master/Music";
        static constexpr const char* AudioMixerSfx = "Master/SFX";
        static constexpr const char* AudioMixerMasterVolume = "MasterVolume";
        static constexpr const char* AudioMixerMusicVolume = "MusicVolume";
        static constexpr const char* AudioMixerSfxVolume = "SFXVolume";
    };
};

}  // namespace Corvalis::Scripts::ApplicationCore
