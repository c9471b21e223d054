// SpawnPointController: a marker naming a fixed spot of a scene.
//
// The main menu stands its decorative fort units on these spots, taking the
// position and rotation from the cached transform. It has no part in battle
// spawning. The colour and radius only describe how a scene editor would draw
// the spot; at run time the component does nothing else.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"

namespace Corvalis::Scripts::Utils {

class SpawnPointController final : public Engine::Behaviour<SpawnPointController> {
public:
    [[nodiscard]] Engine::Transform* CachedTransform() const noexcept { return _cachedTransform; }
    void SetCachedTransform(Engine::Transform* t) noexcept { _cachedTransform = t; }

    static void RegisterFields(Engine::TypeBuilder<SpawnPointController>& t);

protected:
    void OnCreate() override { _cachedTransform = &transform(); }

private:
    Engine::Color _color{1, 0, 0, 1};               // the editor marker's colour, RGBA 0..1
    float _radius = 0.5f;                           // the editor marker's radius, world units, >= 0
    Engine::Transform* _cachedTransform = nullptr;  // this object's own transform, set at creation
};

}  // namespace Corvalis::Scripts::Utils
