/*
 * Plays a castle's collapse once, as a function of the time since it began. The match manager's
 * event reaches Fall, which saves the rest poses and settles whether the camera shakes; Update
 * then advances the clock and hands it to the body and camera steps. The body is written outright
 * from its saved pose, while the camera only has its last offset exchanged for a new one. The two
 * state flags never go back, so a fallen castle stays down.
 */
#include "game/effects/CastleFall.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/physics/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Building.h"
#include "game/ui/settings/GameSettings.h"

namespace Corvalis::Scripts::Controllers {

namespace {
constexpr float kTwoPi = 6.28318530718f;
// Shudder frequencies (Hz), apart so the motion never looks like one swing.
constexpr float kRumbleHz = 14.0f;
// 23 and 17 share no factor, so the two axes fall back into step only once a second, longer than
// the default shake of 0.45 s.
constexpr float kShakeHzX = 23.0f;
constexpr float kShakeHzY = 17.0f;
}  // namespace

bool CastleFall::ReducedShake() { return UI::GameSettings::ReducedShake(); }

void CastleFall::OnStart() {
    // Kept so that OnDestroy removes the listener from the same manager it was added to.
    _match = Managers::GameplayManager::Instance();
    if (Managers::GameplayManager* match = _match.Get())
        match->OnCastleDestroyed.AddListener<&CastleFall::OnCastleDestroyed>(this);
}

void CastleFall::OnDestroy() {
    if (Managers::GameplayManager* match = _match.Get())
        match->OnCastleDestroyed.RemoveListener<&CastleFall::OnCastleDestroyed>(this);
    // A scene left mid-shake gives the camera back its place.
    if (Engine::SceneObject* camera = _camera.Get()) camera->transform().localPosition -= _cameraOffset;
    _cameraOffset = Engine::Vector3(0);
}

void CastleFall::OnCastleDestroyed(Placeables::Placeable::Faction faction) {
    // The event names only a side, so the Building on this object tells whether it is this
    // castle's; without a Building the event is ignored.
    const Placeables::Building* castle = gameObject()->Get<Placeables::Building>();
    if (castle && castle->faction == faction) Fall();
}

void CastleFall::Fall() {
    // A second call during the fall would save the half-sunk pose as the rest pose and sink the
    // body from there.
    if (_falling || _fallen) return;
    _falling = true;
    _elapsed = 0;
    if (Engine::SceneObject* body = _body.Get()) {
        _bodyRest = body->transform().localPosition;
        _bodyRestRotation = body->transform().localRotation;
    }
    if (Engine::ParticleSystem* dust = _dust.Get()) dust->Play();
    if (Engine::ParticleSystem* debris = _debris.Get()) debris->Play();
    _shakes = _shakeSeconds > 0 && _shakeAmplitude > 0 && !ReducedShake();
    Engine::Camera* camera = _shakes ? Engine::Camera::main() : nullptr;
    // With no shake this stays null, which makes StepCamera return at once and leaves OnDestroy
    // nothing to take back.
    _camera = camera ? camera->gameObject() : nullptr;
    _cameraRest = camera ? camera->gameObject()->transform().localPosition : Engine::Vector3(0);
    _cameraOffset = Engine::Vector3(0);
}

void CastleFall::Update() {
    if (!_falling) return;
    _elapsed += Engine::Time::frameDelta();
    // The clamp holds the body at its final pose when the shake outlasts the fall. The division
    // relies on _fallSeconds being above 0; its registered range starts at 0.05.
    StepBody(std::min(_elapsed / _fallSeconds, 1.0f));
    StepCamera(_elapsed);
    // Waits for the longer of the two, after both steps have run, so the last frame leaves the
    // body at t = 1 and the camera with a zero offset.
    if (_elapsed >= _fallSeconds && _elapsed >= _shakeSeconds) {
        _falling = false;
        _fallen = true;
    }
}

void CastleFall::StepBody(float t) {
    Engine::SceneObject* body = _body.Get();
    if (!body) return;
    // Slow at first, then all at once, as a wall gives way.
    const float sunk = t * t;
    // The factor 1 - t brings the shudder to zero at the end. With the defaults, t = 0.5 gives
    // sunk = 0.25: 1.125 units down and a lean of 1.75 degrees.
    const float shudder = _rumble * (1 - t) * std::sin(kTwoPi * kRumbleHz * _elapsed);
    Engine::Transform& tr = body->transform();
    tr.localPosition = _bodyRest + Engine::Vector3(shudder, -_sinkDepth * sunk, 0.5f * shudder);
    tr.localRotation = Engine::EulerDegrees({_tiltDegrees * sunk, 0, -0.6f * _tiltDegrees * sunk}) * _bodyRestRotation;
}

void CastleFall::StepCamera(float elapsed) {
    Engine::SceneObject* camera = _camera.Get();
    if (!camera) return;
    Engine::Vector3 offset(0);
    // Also keeps the division below from running when _shakeSeconds is 0.
    if (elapsed < _shakeSeconds) {
        const float fade = 1 - elapsed / _shakeSeconds;
        const float a = _shakeAmplitude * fade * fade;
        offset = {a * std::sin(kTwoPi * kShakeHzX * elapsed), a * 0.6f * std::sin(kTwoPi * kShakeHzY * elapsed + 1.3f), 0};
    }
    // Only what the shake itself added is taken back, so a camera placed anew
    // meanwhile keeps its new place; rounding alone never leaves it off its own.
    Engine::Vector3& position = camera->transform().localPosition;
    Engine::Vector3 base = position - _cameraOffset;
    if (glm::length(base - _cameraRest) < 1e-4f) base = _cameraRest;
    position = base + offset;
    // Must match what was just added, since the next frame and OnDestroy subtract it.
    _cameraOffset = offset;
}

void CastleFall::RegisterFields(Engine::TypeBuilder<CastleFall>& t) {
    t.Field("_body", &CastleFall::_body)
        .Field("_dust", &CastleFall::_dust)
        .Field("_debris", &CastleFall::_debris)
        .Field("_fallSeconds", &CastleFall::_fallSeconds, Engine::Range{0.05, 10}, "seconds")
        .Field("_sinkDepth", &CastleFall::_sinkDepth, Engine::Range{0, 50}, "world units")
        .Field("_tiltDegrees", &CastleFall::_tiltDegrees, Engine::Range{0, 45}, "degrees")
        .Field("_rumble", &CastleFall::_rumble, Engine::Range{0, 2}, "world units")
        .Field("_shakeSeconds", &CastleFall::_shakeSeconds, Engine::Range{0, 5}, "seconds")
        .Field("_shakeAmplitude", &CastleFall::_shakeAmplitude, Engine::Range{0, 3}, "world units");
}

BK_REGISTER_TYPE(CastleFall, "CastleFall") { CastleFall::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Controllers
