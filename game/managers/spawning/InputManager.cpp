/*
 * Polls the pointer once a frame and passes a press through two gates before casting a ray:
 * PressReachesField asks whether a new press got past the interface, and TakesPress adds the
 * holds, the set-up and the state of the match. What passes ends either as OnPlacementAreaTap with
 * the hit or as a refusal in RunStats; a press stopped at a gate is counted nowhere. Init must
 * have run before a tap can succeed. The forbidden-area flash runs beside this, as one sequence
 * handle that is killed before a new flash starts and on destruction.
 */
#include "game/managers/spawning/InputManager.h"

#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Physics.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UISystem.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/Constants.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/mana/ManaManager.h"

namespace Corvalis::Scripts::Managers {

using ApplicationCore::Constants;
using ApplicationCore::RunStats;

namespace {
// The flash: up to this alpha quickly, then back to invisible slowly.
constexpr float kFlashAlpha = 0.6f;
constexpr float kFlashInSeconds = 0.2f;
constexpr float kFlashOutSeconds = 0.8f;
constexpr int kPrimaryPointer = 0;
}  // namespace

InputManager::InputManager()
    : _forbiddenAreaMask(Engine::Layers::MaskOfNames({Constants::LayerNames::ForbiddenArea})),
      _placementAreaMask(Engine::Layers::MaskOfNames({Constants::LayerNames::PlacementArea})) {}

// Only a missing camera is reported here; a missing manager makes TakesPress drop the press
// silently.
void InputManager::Init() {
    _gameplayManager = GameplayManager::Instance();
    _manaManager = ManaManager::Instance();
    _mainCamera = Engine::Camera::main();
    if (!_mainCamera)
        Utils::DebugX::Error(gameObject()->Path() + ": InputManager found no main camera; taps are ignored");
}

void InputManager::OnInstanceDestroyed() { _forbiddenAreaFlash.Kill(); }

bool InputManager::PressReachesField() const {
    // Tests only the pause bit, not CanTap, so a hold by another holder stops placement taps while
    // units can still take presses.
    if (!Engine::Input::ButtonWentDown(kPrimaryPointer) || !_canTap || IsHoldingTaps(Constants::Holds::Pause)) return false;
    // Routed before the frame's updates: a control under the pointer has taken the press already.
    const Engine::UISystem* ui = Engine::UISystem::Find();
    return !ui || !ui->IsPointerOverUI();
}

bool InputManager::TakesPress() const {
    if (!CanTap() || !PressReachesField()) return false;
    // Before Init (or once a manager is gone) there is nothing to ask.
    const GameplayManager* match = _gameplayManager.Get();
    if (!match || !_manaManager || !_mainCamera) return false;
    return !match->HasWaveCompleted() && !match->GameOver() && !match->IsDragging();
}

void InputManager::OnTapScreen() {
    if (!TakesPress()) return;
    const Engine::Ray ray = _mainCamera->RayThroughScreenPoint(Engine::Input::mousePosition());
    Engine::RayHit hit;
    // The area volumes are triggers, so the casts must see triggers.
    if (Engine::Physics::Raycast(ray, hit, Engine::Physics::kInfinity, _forbiddenAreaMask,
                                 Engine::TriggerHits::Include))
        OnForbiddenArea();
    // Comes after the forbidden-area cast, so a press there flashes even when mana is short.
    // Holding exactly the minimum is enough: with a minimum of 1, an amount of 1 passes and 0 is
    // refused.
    if (_manaManager->CurrentManaAmount() < _manaManager->MinManaAmount()) return RefuseTap();
    if (!Engine::Physics::Raycast(ray, hit, Engine::Physics::kInfinity, _placementAreaMask,
                                  Engine::TriggerHits::Include))
        return RefuseTap();
    ++RunStats::Get().tapsAccepted;
    // Reached only when the placement cast succeeded, so the hit is that cast's, even if the
    // forbidden cast filled the same variable before.
    OnPlacementAreaTap.Invoke(hit);
}

void InputManager::RefuseTap() { ++RunStats::Get().tapsRefused; }

void InputManager::OnForbiddenArea() {
    _forbiddenAreaFlash.Kill();  // where it stands: the new flash starts from the alpha reached
    Engine::MeshRenderer* renderer = _gameplayManager ? _gameplayManager->ForbiddenAreaRenderer() : nullptr;
    Engine::Material* material = renderer ? renderer->material() : nullptr;
    if (!material) return;
    // The two fades run one after the other, 0.2 s up to 0.6 and 0.8 s down to 0, so an
    // undisturbed flash lasts one second.
    _forbiddenAreaFlash =
        Engine::Sequence::Create()
            .Append(Engine::Tweens::Fade(*material, kFlashAlpha, kFlashInSeconds).SetEase(Engine::Ease::OutExpo))
            .Append(Engine::Tweens::Fade(*material, 0, kFlashOutSeconds).SetEase(Engine::Ease::OutSine));
}

void InputManager::RegisterFields(Engine::TypeBuilder<InputManager>& t) {
    t.Field("_forbiddenAreaMask", &InputManager::_forbiddenAreaMask)
        .Field("_placementAreaMask", &InputManager::_placementAreaMask);
}

BK_REGISTER_TYPE(InputManager, "InputManager") { InputManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
