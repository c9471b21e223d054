// CastleFall: the moment a castle falls, between its last hit and the end screen.
//
// A castle that reaches 0 hit points used to stand on unchanged while the
// victory or defeat screen came up a second later. This component, on the
// castle's template, plays the fall in that second: the castle's body
// rumbles, tilts and sinks into the ground, dust rolls out from its foot,
// stone debris bursts out and rains down, and the main camera shakes
// briefly. The end screen then comes as before (the battle canvas's one-second
// delay), so nothing of the match's timing changes.
//
// It listens to the match manager's OnCastleDestroyed (the castle's own OnDie
// list is emptied at every won wave) and plays only for its own side. The
// fall runs on game time, so a paused game holds it as it holds the end
// screen. The camera shake is left out when the player has asked for reduced
// shake (the settings panels' toggle), read when the fall starts so a change
// in the settings counts at once. The shake moves the camera by
// offsets and takes back exactly what it added, so whatever placed the
// camera keeps its say.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "game/foundations/Fwd.h"
#include "game/placeables/Placeable.h"

namespace Engine {
class ParticleSystem;
template <class T>
class TypeBuilder;
}  // namespace Engine

namespace Corvalis::Scripts::Controllers {

class CastleFall final : public Engine::Behaviour<CastleFall> {
public:
    // Plays the fall now (the match manager's event calls it for this side).
    void Fall();
    void OnCastleDestroyed(Placeables::Placeable::Faction faction);

    [[nodiscard]] bool IsFalling() const noexcept { return _falling; }
    [[nodiscard]] bool HasFallen() const noexcept { return _fallen; }
    // Whether the camera shook in this fall (false with reduced shake).
    [[nodiscard]] bool ShookCamera() const noexcept { return _shakes; }
    // Whether the player asked for reduced shake (the settings panel's toggle, stored as "ReducedShake").
    [[nodiscard]] static bool ReducedShake();

    static void RegisterFields(Engine::TypeBuilder<CastleFall>& t);

protected:
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

private:
    // ---- authored ----------------------------------------------------------------------------
    Engine::Ref<Engine::SceneObject> _body;        // what sinks: the castle's visible body
    Engine::Ref<Engine::ParticleSystem> _dust;     // rolls out from the foot; may be absent
    Engine::Ref<Engine::ParticleSystem> _debris;   // stones bursting out; may be absent
    float _fallSeconds = 0.9f;                     // seconds, > 0: the sink, within the end screen's delay
    float _sinkDepth = 4.5f;                       // world units the body goes down
    float _tiltDegrees = 7.0f;                     // degrees the body leans as it goes
    float _rumble = 0.12f;                         // world units of the body's sideways shudder
    float _shakeSeconds = 0.45f;                   // seconds of camera shake, >= 0
    float _shakeAmplitude = 0.35f;                 // world units of the camera's first jolt

    void StepBody(float t);
    void StepCamera(float elapsed);

    Engine::Ref<Managers::GameplayManager> _match;  // taken when first activated
    Engine::Vector3 _bodyRest{0};                   // the body's local pose before the fall
    Engine::Quaternion _bodyRestRotation{1, 0, 0, 0};
    Engine::Ref<Engine::SceneObject> _camera;       // the camera shaken, taken when the fall starts
    Engine::Vector3 _cameraRest{0};                 // the camera's place when the shake began
    Engine::Vector3 _cameraOffset{0};               // what the shake has added to the camera, to take back
    float _elapsed = 0;                             // seconds since the fall started
    bool _falling = false;
    bool _fallen = false;
    bool _shakes = false;
};

}  // namespace Corvalis::Scripts::Controllers
