// A battle with its spawning and input managers, built in code.
//
//   Testing::SpawnBattle s;                 // Battle + camera, areas, mana, input
//   s.input->Init();
//   s.TapAt({0, 0, -6});                    // a scripted press on that ground point
//
// The camera looks down on the field from behind the player's castle. The
// placement area covers the player's half (z from -14 to 2), the forbidden
// area the opponent's (z from 4 to 14); both are flat trigger boxes on their
// own layers, authored lying flat (local Y along world Z). The forbidden
// area's renderer is the match manager's, its material starting invisible.
#pragma once

#include <functional>

#include "BattleFixture.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Slider.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/spawning/InputManager.h"

namespace Corvalis::Scripts::Managers {

// What content authors on the mana manager, for battles built in code.
struct ManaManagerAuthoring {
    static void SetCurrent(ManaManager& m, float amount) { m._currentManaAmount = amount; }
    static void SetFillSpeed(ManaManager& m, float perSecond) { m._manaFillSpeed = perSecond; }
    static void SetMin(ManaManager& m, float amount) { m._minManaAmount = amount; }
    static void SetMax(ManaManager& m, float amount) { m._maxManaAmount = amount; }
    static void SetSlider(ManaManager& m, Engine::Slider* s) { m._manaSlider = s; }
};

}  // namespace Corvalis::Scripts::Managers

namespace Testing {

using Corvalis::Scripts::Managers::InputManager;
using Corvalis::Scripts::Managers::ManaManager;
using Corvalis::Scripts::Managers::ManaManagerAuthoring;

struct SpawnBattleOptions : BattleOptions {
    float manaFillSpeed = 1;  // mana per second
    // Runs on the mana manager before its object becomes active (authored values).
    std::function<void(ManaManager&)> authorMana;
};

class SpawnBattle {
public:
    using Options = SpawnBattleOptions;

    Battle b;
    Engine::Camera* camera = nullptr;
    Engine::GameObject* placementArea = nullptr;
    Engine::GameObject* forbiddenArea = nullptr;
    Engine::MeshRenderer* forbiddenRenderer = nullptr;
    ManaManager* mana = nullptr;
    InputManager* input = nullptr;

    explicit SpawnBattle(Options options = Options()) : b(options) {
        Engine::InputSystem::Get().Reset();
        Engine::GameObject* cam = b.h.world.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().localPosition = {0, 30, -30};
        cam->transform().LookAt({0, 0, 0});
        camera = cam->AddComponent<Engine::Camera>();

        placementArea = MakeArea("PlacementArea", {0, 0, -6}, 20, 16);
        forbiddenArea = MakeArea("ForbiddenArea", {0, 0, 9}, 20, 10);
        forbiddenRenderer = forbiddenArea->AddComponent<Engine::MeshRenderer>();
        forbiddenRenderer->material()->SetColor(Engine::MaterialProperty::kColor, {1, 0, 0, 0});
        Corvalis::Scripts::Managers::GameplayManagerAuthoring::SetForbiddenAreaRenderer(*b.manager, forbiddenRenderer);

        Engine::GameObject* managers = b.h.world.CreateObject("SpawnManagers");
        managers->SetActive(false);
        mana = managers->AddComponent<ManaManager>();
        ManaManagerAuthoring::SetFillSpeed(*mana, options.manaFillSpeed);
        if (options.authorMana) options.authorMana(*mana);
        input = managers->AddComponent<InputManager>();
        managers->SetActive(true);
    }

    // The screen point that shows this ground point.
    [[nodiscard]] Engine::Vector2 ScreenPointOf(const Engine::Vector3& ground) const {
        const Engine::Vector3 s = camera->WorldToScreenPoint(ground);
        return {s.x, s.y};
    }
    // Presses on `ground` in the next frame and steps it; releases in the frame after.
    void TapAt(const Engine::Vector3& ground) {
        Engine::InputSystem::Get().Tap(ScreenPointOf(ground));
        b.h.world.StepFrames(2);
    }
    [[nodiscard]] float ForbiddenAlpha() const { return forbiddenRenderer->material()->GetColor(Engine::MaterialProperty::kColor).a; }

private:
    Engine::GameObject* MakeArea(const char* name, const Engine::Vector3& centre, float width, float depth) {
        Engine::GameObject* o = b.h.world.CreateObject(name);
        o->SetActive(false);
        o->tag = name;
        o->layer = Engine::Layers::NameToLayer(name);
        o->transform().localPosition = centre;
        o->transform().SetLocalEulerAngles({90, 0, 0});  // flat: local Y runs along world Z
        auto* box = o->AddComponent<Engine::BoxCollider>();
        box->size = {width, depth, 0.1f};
        box->isTrigger = true;  // as the spawn manager leaves it
        o->SetActive(true);
        return o;
    }
};

}  // namespace Testing
