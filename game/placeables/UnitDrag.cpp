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
    // The mask is looked up on the first call and kept for all later ones, so the layer names must
    // be set up before the first drag.
    static const int mask = Engine::Layers::MaskOfNames({ApplicationCore::Constants::LayerNames::PlayingField});
    return mask;
}

// A unit without an outline component counts as not lit, so DimPartners passes over it and needs
// no null check of its own.
bool OutlineOn(const Unit& u) { return u.Outlinable() && u.Outlinable()->frontEnabled; }

// Partners this many lit in one drag before the list grows (it is kept between drags).
constexpr size_t kLitPartnersReserved = 2 * Unit::kAllySearchSlots;

}  // namespace

void Unit::DimPartners(bool alsoAround) {
    // The ones lit anywhere along the drag, not only those around where it ends.
    for (const Engine::Ref<Unit>& ref : _litPartners)
        if (Unit* u = ref.Get(); u && OutlineOn(*u)) ChangeOutlineState(*u, false);
    _litPartners.clear();
    if (!alsoAround) return;
    for (Unit* u : GetAllyUnits(kHighlightRadius))
        if (OutlineOn(*u)) ChangeOutlineState(*u, false);
}

// Runs the gesture as a small state machine over _isPressed: wait for a press, then each frame
// either drag or, once the button is up, release. A press that OnPointerPress refuses leaves
// _isPressed false and ends the frame here.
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
    // Asked anew each frame: while one of these conditions fails the unit stays pressed but does
    // not follow the pointer.
    if (manager && !manager->GameOver() && manager->CanDrag() && !_isDead && faction == Faction::Player) OnUnitDrag();
}

void Unit::OnDisabled() {
    if (!_isPressed && !_isDragging) return;
    if (_isDragging)
        if (Managers::GameplayManager* manager = gameplayManager.Get()) manager->SetIsDragging(false);
    DimPartners(false);  // no field queries from here: the scene may be going away
    _isPressed = false;
    _isDragging = false;
}

void Unit::OnPointerPress() {
    const Managers::GameplayManager* manager = gameplayManager.Get();
    if (!_activated || !manager || manager->GameOver() || faction == Faction::Opponent) return;
    // A body on the field is no unit to drag: its release would set the agent walking again.
    if (_isDead || state == States::Dead) return;
    if (_litPartners.capacity() == 0) _litPartners.reserve(kLitPartnersReserved);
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
        if (!u->IsDead() && !u->IsMerged() && !OutlineOn(*u)) {
            ChangeOutlineState(*u, true);
            _litPartners.emplace_back(u);
        }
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
    DimPartners(true);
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
    DimPartners(true);
    transform().SetPosition(_startedPosition);
    if (Engine::SceneObject* shadow = _shadow.Get()) {
        shadow->transform().SetPosition(transform().position());
        shadow->transform().localScale = Engine::Vector3(1);
    }
    // A unit that died while held stays a body: its agent stays off.
    if (_agent && !_isDead && state != States::Dead) _agent->SetEnabled(true);
    _isDragging = false;
    _isPressed = false;
}

}  // namespace Corvalis::Scripts::Placeables
