// A battle built in code for the game's battlefield tests and benchmarks.
//
//   Testing::Battle b;                       // field, castles, match manager; set-up done
//   Unit* a = b.Spawn(b.fighterCard, {0, 0, -4}, Faction::Player);
//   b.h.world.StepSeconds(2);
//
// The field is 22 × 46 units (top face at y = 0) with a navigation surface;
// the player's castle stands at z = -16, the opponent's at z = +16 (both are
// Buildings set up by the match manager's start routine, which has run when
// the constructor returns). Fighters walk at 3 units/s, reach 1.5, strike every
// second for 10 (blow lands 0.25 s after it starts) and have 100 hit points;
// archers reach 8 and shoot arrows that fly 0.5 s. Every value is a plain
// member, so a test may change it before it spawns. The run's unit-stats
// manager scales hit points and damage by `multiplicators`, flat (1.0) unless
// a test changes them, so the numbers above hold at every level.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Harness.h"
#include "ManagerAuthoring.h"
#include "ProgressionFixture.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Layers.h"
#include "engine/core/Platform.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "game/foundations/RunStats.h"
#include "game/data/CardDataSO.h"
#include "game/data/GameplayDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/data/UpgradeMultiplicatorsSO.h"
#include "game/effects/ParticleController.h"
#include "game/effects/ParticlePool.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Building.h"
#include "game/placeables/Gates.h"
#include "game/placeables/Obstacle.h"
#include "game/placeables/Projectile.h"
#include "game/placeables/Unit.h"
#include "game/ui/HealthBar.h"
#include "game/ui/UIManager.h"

namespace Testing {

using Corvalis::Scripts::Projectile;
using Corvalis::Scripts::Data::CardDataSO;
using Corvalis::Scripts::Data::GameplayDataSO;
using Corvalis::Scripts::Data::PlaceableDataSO;
using Corvalis::Scripts::Data::DeckType;
using Corvalis::Scripts::Managers::GameplayManager;
using Corvalis::Scripts::Placeables::Building;
using Corvalis::Scripts::Placeables::Gates;
using Corvalis::Scripts::Placeables::Obstacle;
using Corvalis::Scripts::Placeables::Placeable;
using Corvalis::Scripts::Placeables::ThinkingPlaceable;
using Corvalis::Scripts::Placeables::Unit;
using Corvalis::Scripts::UI::HealthBar;
using Corvalis::Scripts::UI::UIManager;
using Faction = Placeable::Faction;
using States = ThinkingPlaceable::States;
using PlaceableType = Placeable::PlaceableType;

// A fighter's controller: the attack clip lasts 0.5 s and its event (DealDamage
// or FireProjectile) fires half-way through; the cast clip (a merged unit's spell) deals no blow.
inline std::shared_ptr<const Engine::AnimatorController> FighterController(const std::string& attackEvent) {
    const nlohmann::json json = {
        {"name", "TestFighter"},
        {"parameters",
         {{{"name", "MoveSpeed"}, {"type", "float"}, {"default", 1}},
          {{"name", "IsMoving"}, {"type", "bool"}},
          {{"name", "Attack"}, {"type", "trigger"}},
          {{"name", "Cast"}, {"type", "trigger"}},
          {{"name", "IsDead"}, {"type", "trigger"}}}},
        {"clips",
         {{{"name", "Idle"}, {"length", 1}, {"loop", true}},
          {{"name", "Walk"}, {"length", 0.8}, {"loop", true}},
          {{"name", "Attack"}, {"length", 0.5}, {"events", {{{"time", 0.5}, {"function", attackEvent}}}}},
          {{"name", "Cast"}, {"length", 0.5}},
          {{"name", "Death"}, {"length", 1}}}},
        {"defaultState", "Idle"},
        {"states",
         {{{"name", "Idle"},
           {"clip", "Idle"},
           {"transitions",
            {{{"to", "Walk"}, {"conditions", {{{"parameter", "IsMoving"}}}}},
             {{"to", "Attack"}, {"conditions", {{{"parameter", "Attack"}}}}},
             {{"to", "Cast"}, {"conditions", {{{"parameter", "Cast"}}}}}}}},
          {{"name", "Walk"},
           {"clip", "Walk"},
           {"transitions",
            {{{"to", "Idle"}, {"conditions", {{{"parameter", "IsMoving"}, {"mode", "ifNot"}}}}},
             {{"to", "Attack"}, {"conditions", {{{"parameter", "Attack"}}}}}}}},
          {{"name", "Attack"}, {"clip", "Attack"}, {"transitions", {{{"to", "Idle"}, {"exitTime", 1}}}}},
          {{"name", "Cast"}, {"clip", "Cast"}, {"transitions", {{{"to", "Idle"}, {"exitTime", 1}}}}},
          {{"name", "Death"}, {"clip", "Death"}}}},
        {"anyState", {{{"to", "Death"}, {"conditions", {{{"parameter", "IsDead"}}}}, {"canTransitionToSelf", false}}}},
    };
    std::string error;
    auto controller = Engine::AnimatorController::FromJson(json, "tests/" + attackEvent + ".json", error);
    EXPECT_TRUE(controller) << error;
    return controller;
}

struct BattleOptions {
    bool tutorialPassed = false;
    int storedMaxWave = 5;            // the saved wave limit (used once the tutorial is passed)
    bool opponentCastle = true;       // the scene has an opponent castle
    bool targetOpponentCastle = true; // it is set up at the start
    bool healthBars = true;           // the registry has a bar template
    bool navigation = true;           // a navigation surface under the field
    float fixedStep = 1.0f / 60.0f;   // seconds per frame, from the first frame on
    bool autoStart = false;           // the match starts once set-up is done
    bool fullBattle = false;          // set up as a battle the player plays: every manager and the screens expected
    // Runs once the field and castles stand, before the match manager is made
    // (other managers of the scene, content, persistent managers).
    std::function<void(class Battle&)> beforeSetUp;
};

class Battle {
public:
    using Options = BattleOptions;

    Harness h;
    std::vector<std::unique_ptr<Engine::Template>> templates;
    std::vector<std::unique_ptr<Engine::DataAsset>> assets;

    GameplayDataSO* settings = nullptr;
    Corvalis::Scripts::Data::UpgradeMultiplicatorsSO* multiplicators = nullptr;  // flat hit points and damage
    Corvalis::Scripts::Managers::UnitStatsManager* unitStats = nullptr;
    PlaceableDataSO* castleData = nullptr;
    PlaceableDataSO* fighterData = nullptr;
    PlaceableDataSO* archerData = nullptr;
    PlaceableDataSO* gateData = nullptr;
    PlaceableDataSO* obstacleData = nullptr;
    CardDataSO* fighterCard = nullptr;
    CardDataSO* archerCard = nullptr;
    CardDataSO* gateCard = nullptr;
    CardDataSO* obstacleCard = nullptr;
    Engine::Template* fighterTemplate = nullptr;
    Engine::Template* archerTemplate = nullptr;
    Engine::Template* arrowTemplate = nullptr;
    Engine::Template* healthBarTemplate = nullptr;
    Engine::Template* gateTemplate = nullptr;
    Engine::Template* obstacleTemplate = nullptr;

    Engine::NavSurface* nav = nullptr;
    Engine::SceneObject* managerObject = nullptr;
    GameplayManager* manager = nullptr;
    UIManager* ui = nullptr;
    Building* playersCastle = nullptr;
    Building* opponentsCastle = nullptr;

    explicit Battle(Options options = Options()) : _options(options) {
        Engine::Time::fixedStep = options.fixedStep;
        _wasDevelopmentBuild = Engine::Platform::IsDevelopmentBuild();
        Engine::Platform::SetDevelopmentBuild(true);  // the game's log channels speak, so tests can read them
        Engine::StoredSettings::Open(h.dataDir.path());
        Corvalis::Scripts::ApplicationCore::RunStats::Reset();
        Corvalis::Scripts::Utils::PrefsCenter::SetTutorialPassed(options.tutorialPassed);
        Corvalis::Scripts::Utils::PrefsCenter::SetMaxWave(options.storedMaxWave);
        h.world.CreateScene("Battle");
        MakeData();
        MakeTemplates();
        MakeField();
        MakeUnitStats();
        if (options.beforeSetUp) options.beforeSetUp(*this);
        MakeManager();
        // Frame 1: the surface builds, the start routine begins; frame 2: the
        // delayed set-up ends and both castles are registered.
        h.world.StepFrames(2);
    }
    ~Battle() {
        Engine::StoredSettings::Close();
        Engine::Platform::SetDevelopmentBuild(_wasDevelopmentBuild);
        Engine::Time::fixedStep = 1.0f / 60.0f;
    }
    Battle(const Battle&) = delete;

    // Uses `card` at `at` and returns the unit it made (the last registered).
    Unit* Spawn(const CardDataSO* card, const Engine::Vector3& at, Faction side, DeckType deck = DeckType::Active) {
        const size_t before = manager->allThinkingPlaceables.size();
        manager->UseCard(card, at, side, deck);
        if (manager->allThinkingPlaceables.size() == before) return nullptr;
        return dynamic_cast<Unit*>(manager->allThinkingPlaceables.back().Get());
    }

    // Steps until `pred` holds; false when `seconds` of game time pass first.
    template <class Pred>
    bool StepUntil(Pred pred, double seconds) {
        return h.StepUntil(pred, static_cast<int>(seconds * 60.0) + 1);
    }

    // A placeable data asset and a card with one entry of it, owned by the battle.
    PlaceableDataSO* NewData(PlaceableType kind, Engine::Template* prefab) {
        auto* d = Own(std::make_unique<PlaceableDataSO>());
        d->pType = kind;
        d->associatedPrefab = prefab;
        return d;
    }
    CardDataSO* NewCard(PlaceableDataSO* entry, int id) {
        auto* c = Own(std::make_unique<CardDataSO>());
        c->CardID = id;
        c->PlaceablesData = {entry};
        c->RelativeOffsets = {Engine::Vector3(0)};
        return c;
    }

    // A fighter template; `attackEvent` is what its attack clip calls.
    Engine::Template* NewFighterTemplate(const std::string& name, const std::string& attackEvent) {
        auto root = std::make_unique<Engine::SceneObject>(name);
        root->layer = Engine::Layers::NameToLayer("Placeable");
        root->AddComponent<Engine::CapsuleCollider>();
        auto* agent = root->AddComponent<Engine::NavAgent>();
        agent->radius = 0.4f;
        agent->acceleration = 20;
        root->AddComponent<Engine::Animator>()->SetController(FighterController(attackEvent));
        root->AddComponent<Engine::Outline>();  // shows merge partners
        Unit* unit = root->AddComponent<Unit>();
        if (attackEvent == "FireProjectile") {
            auto muzzle = std::make_unique<Engine::SceneObject>("Muzzle");
            muzzle->transform().localPosition = {0, 1.5f, 0.5f};
            unit->projectileSpawnPoint = root->AddChild(std::move(muzzle));
            unit->projectilePrefab = arrowTemplate;
        }
        return OwnTemplate(name, std::move(root));
    }

private:
    template <class T>
    T* Own(std::unique_ptr<T> asset) {
        T* raw = asset.get();
        assets.push_back(std::move(asset));
        return raw;
    }
    Engine::Template* OwnTemplate(const std::string& name, std::unique_ptr<Engine::SceneObject> root) {
        templates.push_back(std::make_unique<Engine::Template>("templates/test/" + name + ".json", std::move(root)));
        return templates.back().get();
    }

    void MakeData() {
        settings = Own(std::make_unique<GameplayDataSO>());
        castleData = NewData(PlaceableType::Castle, nullptr);
        castleData->unitType = Corvalis::Scripts::Data::UnitType::Castle;
        castleData->hitPoints = 500;
    }

    void MakeTemplates() {
        {
            auto root = std::make_unique<Engine::SceneObject>("Arrow");
            root->AddComponent<Projectile>()->speed = 2;  // a 0.5 s flight
            arrowTemplate = OwnTemplate("arrow", std::move(root));
        }
        {
            auto root = std::make_unique<Engine::SceneObject>("HealthBar");
            root->AddComponent<Engine::UIRect>();
            root->AddComponent<Engine::Canvas>()->renderMode = Engine::RenderMode::WorldSpace;
            auto* bar = root->AddComponent<HealthBar>();
            auto widget = std::make_unique<Engine::SceneObject>("Widget");
            widget->AddComponent<Engine::UIRect>()->sizeOffset = {1.2f, 0.15f};
            auto fill = std::make_unique<Engine::SceneObject>("Fill");
            auto* fillRect = fill->AddComponent<Engine::UIRect>();
            fillRect->sizeOffset = {1.2f, 0.15f};
            fill->AddComponent<Engine::Image>();
            Engine::SceneObject* w = root->AddChild(std::move(widget));
            w->AddChild(std::move(fill));
            bar->wholeWidget = w;
            bar->bar = fillRect;
            healthBarTemplate = OwnTemplate("health_bar", std::move(root));
        }
        fighterTemplate = NewFighterTemplate("fighter", "DealDamage");
        archerTemplate = NewFighterTemplate("archer", "FireProjectile");

        fighterData = NewData(PlaceableType::Unit, fighterTemplate);
        fighterData->unitType = Corvalis::Scripts::Data::UnitType::Warrior;
        fighterData->hitPoints = 100;
        fighterData->damagePerAttack = 10;
        fighterData->attackRange = 1.5f;
        fighterData->attackRatio = 1;
        fighterData->speed = 3;
        fighterCard = NewCard(fighterData, 1);

        archerData = NewData(PlaceableType::Unit, archerTemplate);
        archerData->unitType = Corvalis::Scripts::Data::UnitType::Archer;
        archerData->hitPoints = 60;
        archerData->damagePerAttack = 15;
        archerData->attackRange = 8;
        archerData->attackRatio = 1.5f;
        archerData->speed = 3;
        archerCard = NewCard(archerData, 2);

        {
            auto root = std::make_unique<Engine::SceneObject>("Gate");
            root->layer = Engine::Layers::NameToLayer("Placeable");
            auto* box = root->AddComponent<Engine::BoxCollider>();
            box->center = {0, 1.5f, 0};
            box->size = {4, 3, 1};
            auto* gate = root->AddComponent<Gates>();
            auto left = std::make_unique<Engine::SceneObject>("LeftDoor");
            left->transform().localPosition = {-1, 0, 0};
            auto right = std::make_unique<Engine::SceneObject>("RightDoor");
            right->transform().localPosition = {1, 0, 0};
            Engine::SceneObject* leftDoor = root->AddChild(std::move(left));
            gate->SetDoors(leftDoor, root->AddChild(std::move(right)));
            gateTemplate = OwnTemplate("gate", std::move(root));
        }
        gateData = NewData(PlaceableType::Building, gateTemplate);
        gateData->hitPoints = 30;
        gateCard = NewCard(gateData, 0);

        {
            auto root = std::make_unique<Engine::SceneObject>("Obstacle");
            root->layer = Engine::Layers::NameToLayer("Placeable");
            auto* box = root->AddComponent<Engine::BoxCollider>();
            box->center = {0, 1, 0};
            box->size = {2, 2, 2};
            root->AddComponent<Obstacle>();
            obstacleTemplate = OwnTemplate("obstacle", std::move(root));
        }
        obstacleData = NewData(PlaceableType::Obstacle, obstacleTemplate);
        obstacleData->lifeTime = 5;
        obstacleCard = NewCard(obstacleData, 0);
    }

    Engine::SceneObject* MakeCastle(const std::string& name, float z) {
        Engine::SceneObject* o = h.world.CreateObject(name);
        o->SetActiveFlag(false);
        o->layer = Engine::Layers::NameToLayer("Placeable");
        o->transform().localPosition = {0, 0, z};
        auto* box = o->AddComponent<Engine::BoxCollider>();
        box->center = {0, 2.25f, 0};
        box->size = {6, 4.5f, 4};
        auto* castle = o->AddComponent<Building>();
        castle->attackRange = 6;
        o->SetActiveFlag(true);
        return o;
    }

    void MakeField() {
        if (_options.navigation) {
            Engine::SceneObject* field = h.world.CreateObject("Field");
            field->SetActiveFlag(false);
            field->layer = Engine::Layers::NameToLayer("PlayingField");
            auto* ground = field->AddComponent<Engine::BoxCollider>();
            ground->center = {0, -0.5f, 0};
            ground->size = {22, 1, 46};
            nav = field->AddComponent<Engine::NavSurface>();
            nav->agentRadius = 0.4f;
            field->SetActiveFlag(true);
        }
        playersCastle = MakeCastle("PlayerCastle", -16)->Get<Building>();
        if (_options.opponentCastle) opponentsCastle = MakeCastle("OpponentCastle", 16)->Get<Building>();
    }

    void MakeUnitStats() {
        multiplicators = Own(std::make_unique<Corvalis::Scripts::Data::UpgradeMultiplicatorsSO>());
        multiplicators->hitpoints = 1;
        multiplicators->damage = 1;
        economy = Own(std::make_unique<Corvalis::Scripts::Data::EconomyDataSO>());
        Engine::SceneObject* o = h.world.CreateObject("UnitStats");
        o->SetActiveFlag(false);
        unitStats = o->AddComponent<Corvalis::Scripts::Managers::UnitStatsManager>();
        Corvalis::Scripts::Managers::UnitStatsManagerAuthoring::Author(*unitStats, multiplicators, economy);
        o->SetActiveFlag(true);
    }

    void MakeManager() {
        managerObject = h.world.CreateObject("Managers");
        managerObject->SetActiveFlag(false);
        ui = managerObject->AddComponent<UIManager>();
        if (_options.healthBars) ui->SetHealthBarPrefab(healthBarTemplate);
        manager = managerObject->AddComponent<GameplayManager>();
        Corvalis::Scripts::Managers::GameplayManagerAuthoring::Author(
            *manager, nav, playersCastle->gameObject(), opponentsCastle ? opponentsCastle->gameObject() : nullptr, castleData,
            settings, _options.targetOpponentCastle);
        manager->autoStart = _options.autoStart;
        Corvalis::Scripts::Managers::GameplayManagerAuthoring::SetFullBattle(*manager, _options.fullBattle);
        managerObject->SetActiveFlag(true);
    }

    Options _options;
    Corvalis::Scripts::Data::EconomyDataSO* economy = nullptr;
    bool _wasDevelopmentBuild = false;
};

}  // namespace Testing
