// AudioManager: the battle's sound settings on the world's mixer.
//
// It holds two mixer snapshots, the gameplay mix and the end-of-match mix,
// and moves the mixer's exposed volumes between them; it plays one-shot
// sounds from its own audio source at a place (the source's object moves
// there first), and the authored appear sound. The mixer is the world's
// (AudioSystem): the game has exactly one.
//
// Nothing in the game's rules calls it; authored content and the screens do.
// A missing snapshot blends as 0 dB; a missing clip or source plays nothing.
#pragma once

#include <array>

#include "engine/audio/AudioClip.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace Engine {
class AudioMixer;
class AudioSource;
class MixerSnapshot;
template <class T>
class TypeBuilder;
}

namespace Corvalis::Scripts::Managers {

class AudioManager final : public Engine::Behaviour<AudioManager> {
public:
    // ---- authored ----
    Engine::MixerSnapshot* gameplaySnapshot = nullptr;  // the mix while a battle runs
    Engine::MixerSnapshot* endMatchSnapshot = nullptr;  // the mix over the victory or defeat screen
    Engine::AudioClipPtr appearSFX;                     // played where a placeable appears
    float defaultTransitionSeconds = 0.5f;              // unscaled seconds, >= 0: GoTo…Snapshot blends this long

    // ---- live ----
    Engine::AudioSource* audioSource = nullptr;  // on this object, taken at creation

    // The world's mixer.
    [[nodiscard]] Engine::AudioMixer& audioMixer() const;

    void GoToDefaultSnapshot();
    void GoToEndMatchSnapshot();
    // Blends the exposed volumes to the snapshots weighted so, over `time`
    // unscaled seconds (at once for 0 or less); a later call replaces a blend under way.
    void ChangeSnapshots(float gameplayWeight, float endMatchWeight, float time);
    void PlayAppearSFX(const Engine::Vector3& location);
    // Moves this object to `location` and plays `clip` once from its source.
    void PlayOneShotSFX(const Engine::Vector3& location, const Engine::AudioClipPtr& clip);

    static void RegisterFields(Engine::TypeBuilder<AudioManager>& t);

protected:
    void OnCreate() override;

private:
    using Volumes = std::array<float, 3>;  // dB of Master, Music, SFX
    Engine::Routine Blend(Volumes from, Volumes to, float seconds);
    Engine::RoutineHandle _blend;
};

}  // namespace Corvalis::Scripts::Managers
