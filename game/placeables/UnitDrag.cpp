// Unit: pressing, dragging and releasing a player unit onto an equal one.
#include "engine/core/Layers.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavAgent.h"
#include "engine/physics/Camera.h"
#include "engine/physics/Physics.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/Constants.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Unit.h"

namespace Corvalis::Scripts::Placeables {

namespace {

constexpr int kPrimaryPointer = 0;
// World units: how far from the dragged unit partners light up.
constexpr float kHighlightRadius = 20;

int PlayingFieldMask() {
    static const int mask = Engine::Layers::MaskOfNames({ApplicationCore::Constants::LayerNames::PlayingField});
    return mask;
}

bool OutlineOn(const Unit& u) { return u.Outlinable() && u.Outlinable()->frontEnabled; }

// Switches off the outline of every possible partner around `dragged`.
void DimPartners(Unit& dragged) {
    for (Unit* u : dragged.GetAllyUnits(kHighlightRadius))
        if (OutlineOn(*u)) Unit::ChangeOutlineState(*u, false);
}

}  // namespace

void Unit::Update() {
    if (!_isPressed) {
        Managers::GameplayManager* manager = gameplayManager.Get();
        if (Engine::Input::ButtonWentDown(kPrimaryPointer) && manager && manager->UnitUnderPress() == this) OnPointerPress();
        if (!_isPressed) return;
    }
    if (!Engine::Input::ButtonIsDown(kPrimaryPointer)) {
        OnPointerRelease();
        return;
    }
    const Managers::GameplayManager* manager = gameplayManager.Get();
    if (manager && !manager->GameOver() && manager->CanDrag() && !_isDead && faction == Faction::Player) OnUnitDrag();
}

void Unit::OnDisabled() {
    if (!_isPressed && !_isDragging) return;
    if (_isDragging)
        if (Managers::GameplayManager* manager = gameplayManager.Get()) manager->SetIsDragging(false);
    _isPressed = false;
    _isDragging = false;
}

void Unit::OnPointerPress() {
    const Managers::GameplayManager* manager = gameplayManager.Get();
    if (!_activated || !manager || manager->GameOver() || faction == Faction::Opponent) return;
    _isDragging = false;
    _isPressed = true;
    _startedPosition = transform().position();
    _initialMousePosition = Engine::Input::mousePosition();
}

void Unit::OnUnitDrag() {
    Managers::GameplayManager* manager = gameplayManager.Get();
    if (!manager) return;
    if (_agent) _agent->SetEnabled(false);
    Engine::Camera* camera = _camera ? _camera : Engine::Camera::main();
    Engine::RayHit hit;
    if (!camera || !Engine::Physics::Raycast(camera->RayThroughScreenPoint(Engine::Input::mousePosition()), hit,
                                             Engine::Physics::kInfinity, PlayingFieldMask())) {
        ResetUnitBehaviourToDefault();
        return;
    }
    const Engine::Vector3 ground = hit.point;
    if (Engine::SceneObject* shadow = _shadow.Get()) {
        shadow->transform().SetPosition(ground + Engine::Vector3(0, 1, 0) * _shadowPosYMultiplier);
        shadow->transform().localScale = Engine::Vector3(_shadowScaleMultiplier);
    }
    if (!_isDragging) {
        if (glm::distance(Engine::Input::mousePosition(), _initialMousePosition) <= _thresholdDragDistance) return;
        _isDragging = true;
        manager->SetIsDragging(true);
    }
    // Possible partners light up; a partner that died meanwhile is none.
    for (Unit* u : GetAllyUnits(kHighlightRadius))
        if (!u->IsDead() && !u->IsMerged() && !OutlineOn(*u)) ChangeOutlineState(*u, true);
    transform().SetPosition(ground + Engine::Vector3(0, 1, 0) * _dragUpOffset);
}

void Unit::OnPointerRelease() {
    Managers::GameplayManager* manager = gameplayManager.Get();
    if (!manager || manager->GameOver() || faction == Faction::Opponent) return;
    manager->SetIsDragging(false);
    if (!_isPressed || !_isDragging || !TryMerge()) {
        ResetUnitBehaviourToDefault();
        return;
    }
    DimPartners(*this);
    _isPressed = false;
    _isDragging = false;
    ++ApplicationCore::RunStats::Get().merges.player;
    DisableUnit();
    manager->OnPlaceableDead(this);
}

void Unit::ResetUnitBehaviourToDefault() {
    // A drag cancelled before its release (the pointer left the field) hears no
    // release: the match manager must not go on refusing taps.
    if (_isDragging)
        if (Managers::GameplayManager* manager = gameplayManager.Get()) manager->SetIsDragging(false);
    DimPartners(*this);
    transform().SetPosition(_startedPosition);
    if (Engine::SceneObject* shadow = _shadow.Get()) {
        shadow->transform().SetPosition(transform().position());
        shadow->transform().localScale = Engine::Vector3(1);
    }
    if (_agent) _agent->SetEnabled(true);
    _isDragging = false;
    _isPressed = false;
}

}  // namespace Corvalis::Scripts::Placeables
