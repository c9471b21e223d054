// InputManager: turns the player's presses on the battlefield into placement
// requests.
//
// Every frame it looks for a new press of the primary pointer and casts a ray
// from the main camera through the pressed point: first against the forbidden
// area, which flashes when hit, then, if the player has at least the minimum
// mana, against the placement area, whose hit it raises as
// OnPlacementAreaTap. The spawn manager listens and makes the unit; this
// manager spends no mana itself. So a frame without a new press casts no ray,
// and a frame with one casts at most two.
//
// Presses are ignored while taps are locked (every canvas but the battle
// canvas locks them) or held (a tutorial lesson, the pause screen: each holds
// on its own bit, so a canvas switch never lifts a lesson's hold), during a
// wave break, after the match and while a unit is dragged. They are also
// ignored until Init has taken the camera and the managers: a press in the
// first frames of a battle does nothing.
//
// A press that an interface control takes (a tab, the pause button, a hand
// card) never reaches the field: PressReachesField is the one test the taps
// here and the units' presses both make.
#pragma once

#include <cstdint>

#include "engine/core/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/tween/Tween.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"

namespace Engine {
class Camera;
template <class T>
class TypeBuilder;
}  // namespace Engine

namespace Corvalis::Scripts::Managers {

class GameplayManager;
class ManaManager;

class InputManager final : public Utils::BaseInstance<InputManager> {
public:
    InputManager();

    Utils::CustomAction<Engine::RayHit> OnPlacementAreaTap;  // the hit of an accepted tap

    // Takes the match and mana managers and the main camera (the match
    // manager's delayed set-up, after the card manager's Init).
    void Init();
    // The tap test; runs every frame.
    void OnTapScreen();
    // Flashes the forbidden area, restarting a running flash from where it stands.
    void OnForbiddenArea();
    // The canvas switch's lock: taps only on the battle canvas.
    void LockTap() noexcept { _canTap = false; }
    void UnlockTap() noexcept { _canTap = true; }
    // A holder's own hold on taps (Constants::Holds bits), lifted only by the same holder.
    void HoldTaps(uint32_t holder) noexcept { _tapHolds |= holder; }
    void ReleaseTaps(uint32_t holder) noexcept { _tapHolds &= ~holder; }
    [[nodiscard]] bool IsHoldingTaps(uint32_t holder) const noexcept { return (_tapHolds & holder) != 0; }
    [[nodiscard]] bool CanTap() const noexcept { return _canTap && _tapHolds == 0; }
    // The pointer went down this frame on the field itself: the battle canvas
    // is shown, the pause screen holds nothing, and no interface control took
    // the press. Units take presses only then; taps also need CanTap.
    [[nodiscard]] bool PressReachesField() const;

    static void RegisterFields(Engine::TypeBuilder<InputManager>& t);

protected:
    void Update() override { OnTapScreen(); }
    void OnInstanceDestroyed() override;

private:
    // False (and nothing cast) for presses the battle does not take now.
    [[nodiscard]] bool TakesPress() const;
    void RefuseTap();

    // ---- taken in Init ----
    Engine::Ref<Engine::Camera> _mainCamera;
    Engine::Ref<GameplayManager> _gameplayManager;
    Engine::Ref<ManaManager> _manaManager;

    // ---- authored ----
    int _forbiddenAreaMask = 0;  // layers of the forbidden area's volume; default "ForbiddenArea"
    int _placementAreaMask = 0;  // layers of the placement area's volume; default "PlacementArea"

    // ---- live ----
    Engine::Sequence _forbiddenAreaFlash;  // the running flash, or an ended handle
    bool _canTap = true;      // the battle canvas is shown
    uint32_t _tapHolds = 0;   // Constants::Holds bits of whoever holds taps back
};

}  // namespace Corvalis::Scripts::Managers
