// RefusedFeedback: what a tap on something the player cannot have shows and sounds like.
//
// A purchase the wallet refuses used to change nothing on screen, so a player
// could not tell a refused tap from a missed one. Play gives the control a
// short sideways wiggle (a rotation punch, which layouts leave alone, on
// unscaled time so it shows while a lesson has frozen the game; a second
// refusal mid-wiggle restarts it from rest). A refused spend already sounds
// from the wallet (PlayerStatsManager); a refusal that asked the wallet
// nothing (a locked card) asks for the refused sound here.
#pragma once

namespace Engine {
class SceneObject;
}

namespace Corvalis::Scripts::UI {

class RefusedFeedback {
public:
    static constexpr float kWiggleDegrees = 9.0f;   // degrees of the first swing
    static constexpr float kWiggleSeconds = 0.35f;  // unscaled seconds

    // Wiggles `control`; with `sound`, plays the refused sound as well.
    static void Play(Engine::SceneObject& control, bool sound);
    // Refusals shown since the run began (tests read it).
    [[nodiscard]] static int Count() noexcept;
};

}  // namespace Corvalis::Scripts::UI
