// Units at scale on the navigation crowd, with the whole match loop and no
// rendering: both sides walk across the field on their agents, meet, and
// fight (blows through the attack clip's event, damage, health bars). They
// are made sturdy so the population stays at N for the whole measurement.
//
//   BM_UnitsOnCrowd/N     one World::Step of N units walking and fighting:
//                         the match loop, animators and their events, the
//                         DetourCrowd update, damage, bars
//   BM_AllySearch/N       100 calls of a dragged unit's partner search (the
//                         sphere overlap into its 15-slot buffer, then the
//                         filter), as 100 dragged frames make them, among N units
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "AllocationCounter.h"
#include "ManagerAuthoring.h"
#include "engine/animation/Animator.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Layers.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/settings/StoredSettings.h"
#include "game/data/CardDataSO.h"
#include "game/data/EconomyDataSO.h"
#include "game/data/GameplayDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/data/UpgradeMultiplicatorsSO.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/placeables/Building.h"
#include "game/placeables/InfantryUnit.h"
#include "game/ui/UIManager.h"

namespace {

using namespace Corvalis::Scripts;
using Placeables::Placeable;
using Placeables::Unit;
using Faction = Placeable::Faction;

// At the authored 10 damage a blow, wearing this down would take 1e11 blows.
constexpr double kSturdy = 1e12;  // hit points no blow takes away during a benchmark

// A ready battlefield for both benchmarks: world, ground, managers and one kind of fighter. The
// card points to _fighterData, which points to the prefab held by _fighter, so the object has to
// stay where it was built; a copy's card would still point into the original.
class CrowdBattle {
public:
    // The process id in the folder name keeps benchmarks running at the same time out of each
    // other's stored settings.
    CrowdBattle() : _dataDir(std::filesystem::temp_directory_path() / ("brightkeep-units-" + std::to_string(::getpid()))) {
        // BM_UnitsOnCrowd divides its frame count by 60 to report game seconds, so the two must
        // change together.
        Engine::Time::fixedStep = 1.0f / 60.0f;
        Engine::Platform::SetDevelopmentBuild(false);  // the log channels stay silent, as on a device
        Engine::StoredSettings::Open(_dataDir);
        world.CreateScene("Bench");
        Engine::ContentDatabase::Install(world);
        MakeData();

        Engine::SceneObject* field = world.CreateObject("Field");
        // The object stays inactive while components are added and filled in, so they come alive
        // with these values and not their defaults. The objects for stats and managers below
        // follow the same pattern.
        field->SetActiveFlag(false);
        field->layer = Engine::Layers::NameToLayer("PlayingField");
        auto* ground = field->AddComponent<Engine::BoxCollider>();
        // Half the height of 1 below zero, so the top face lies at y = 0, where units and castles
        // are placed. The box spans z from -45 to 45, which takes in the castles at -42 and 42.
        ground->center = {0, -0.5f, 0};
        ground->size = {60, 1, 90};
        nav = field->AddComponent<Engine::NavSurface>();
        nav->agentRadius = 0.4f;
        // Leaves room for the largest run, 500 units.
        nav->maxAgents = 1024;
        field->SetActiveFlag(true);

        Engine::SceneObject* stats = world.CreateObject("UnitStats");
        stats->SetActiveFlag(false);
        auto* unitStats = stats->AddComponent<Managers::UnitStatsManager>();
        Managers::UnitStatsManagerAuthoring::Author(*unitStats, &_multiplicators, &_economy);
        stats->SetActiveFlag(true);

        Engine::SceneObject* managers = world.CreateObject("Managers");
        managers->SetActiveFlag(false);
        managers->AddComponent<UI::UIManager>();
        manager = managers->AddComponent<Managers::GameplayManager>();
        Managers::GameplayManagerAuthoring::Author(*manager, nav, MakeCastle("PlayerCastle", -42), MakeCastle("OpponentCastle", 42),
                                                   &_castleData, &_settings);
        managers->SetActiveFlag(true);
        // Gives the managers frames to set themselves up before cards are used. The unit count
        // reported later relies on both castles being listed by then.
        world.StepFrames(2);
    }
    // The settings are closed before their folder is removed. The error_code form of remove_all
    // reports a failed removal through ec, which is ignored here, so leftovers in the temporary
    // folder don't end the run.
    ~CrowdBattle() {
        Engine::StoredSettings::Close();
        std::error_code ec;
        std::filesystem::remove_all(_dataDir, ec);
    }

    // `count` units, half a side each, in rows 24 units apart: they walk to meet in the middle.
    void AddUnits(int count, float gap = 24) {
        for (int i = 0; i < count; ++i) {
            const Faction side = i % 2 == 0 ? Faction::Player : Faction::Opponent;
            // Position within the side: units 0 and 1 both get k = 0, so the two sides mirror each
            // other.
            const int k = i / 2;
            // 25 columns, 2 apart, from x = -24 to 24.
            const float x = static_cast<float>(k % 25) * 2.0f - 24.0f;
            // The front row stands half the gap from the middle and each later row 1.5 further
            // back. With the default gap, i = 51 gives k = 25, so an opponent at x = -24, z =
            // 13.5.
            const float z = (gap * 0.5f + static_cast<float>(k / 25) * 1.5f) * (side == Faction::Player ? -1.0f : 1.0f);
            manager->UseCard(&_card, {x, 0, z}, side, Data::DeckType::Active);
        }
        // Done after the last card, since it reaches just the units already listed. Castles in the
        // list are made sturdy too, so the battle isn't cut short by one falling.
        for (const auto& r : manager->allThinkingPlaceables) r->hitPoints = kSturdy;
    }

    Engine::World world;
    Engine::NavSurface* nav = nullptr;
    Managers::GameplayManager* manager = nullptr;

private:
    Engine::SceneObject* MakeCastle(const char* name, float z) {
        Engine::SceneObject* o = world.CreateObject(name);
        o->transform().localPosition = {0, 0, z};
        o->AddComponent<Placeables::Building>();
        return o;
    }

    // Fills the records by hand instead of loading them. The chain is card, then fighter data,
    // then prefab, and UseCard is given only the card.
    void MakeData() {
        _castleData.pType = Placeable::PlaceableType::Castle;
        _castleData.targetType = Placeable::PlaceableTarget::None;
        _castleData.hitPoints = 1000;

        // Built outside the world, as the model that units are made from; the Template takes
        // ownership of it.
        auto fighter = std::make_unique<Engine::SceneObject>("Warrior");
        fighter->layer = Engine::Layers::NameToLayer("Placeable");
        fighter->AddComponent<Engine::CapsuleCollider>();
        auto* agent = fighter->AddComponent<Engine::NavAgent>();
        // Same radius as the surface's agentRadius above.
        agent->radius = 0.4f;
        agent->acceleration = 20;
        fighter->AddComponent<Engine::Animator>()->controller = "animation/warrior.json";
        fighter->AddComponent<Placeables::InfantryUnit>();
        _fighter = std::make_unique<Engine::Template>("bench/warrior.json", std::move(fighter));

        _fighterData.pType = Placeable::PlaceableType::Unit;
        _fighterData.unitType = Data::UnitType::Warrior;
        _fighterData.associatedPrefab = _fighter.get();
        _fighterData.attackRange = 1.5f;
        _fighterData.attackRatio = 1;
        _fighterData.damagePerAttack = 10;
        _fighterData.speed = 3;
        _card.CardID = 1;
        _card.CardActiveLevel = 10;
        _card.PlaceablesData = {&_fighterData};
        // One placeable with one zero offset, so a card puts a single unit at the point given to
        // UseCard.
        _card.RelativeOffsets = {Engine::Vector3(0)};
    }

    std::filesystem::path _dataDir;
    Data::GameplayDataSO _settings;
    Data::UpgradeMultiplicatorsSO _multiplicators;
    Data::EconomyDataSO _economy;
    Data::PlaceableDataSO _castleData, _fighterData;
    Data::CardDataSO _card;
    std::unique_ptr<Engine::Template> _fighter;
};

void BM_UnitsOnCrowd(benchmark::State& state) {
    CrowdBattle battle;
    battle.AddUnits(static_cast<int>(state.range(0)));
    battle.world.StepFrames(30);  // agents placed and walking
    // Read after the warm-up, so building the battle and placing units don't count towards
    // allocations per frame.
    const long before = Testing::Allocations();
    long frames = 0;
    for (auto _ : state) {
        battle.world.Step();
        ++frames;
    }
    int fighting = 0;
    for (const auto& r : battle.manager->allThinkingPlaceables)
        fighting += r && r->state == Placeables::ThinkingPlaceable::States::Attacking ? 1 : 0;
    // The list holds the two castles as well as the units.
    state.counters["units"] = static_cast<double>(battle.manager->allThinkingPlaceables.size() - 2);
    state.counters["attacking_at_end"] = fighting;
    state.counters["game_seconds"] = static_cast<double>(frames) / 60.0;
    state.counters["allocs_per_frame"] = static_cast<double>(Testing::Allocations() - before) / static_cast<double>(frames);
}
// The count is fixed so that each run covers the same 1200 / 60 = 20 game seconds. Left to the
// library, it would vary with the machine's speed, and with it the mix of walking and fighting.
BENCHMARK(BM_UnitsOnCrowd)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1200);

void BM_AllySearch(benchmark::State& state) {
    CrowdBattle battle;
    // With a gap of 2 the front rows stand at z = -1 and 1.
    battle.AddUnits(static_cast<int>(state.range(0)), 2);  // packed close together
    battle.world.StepFrames(2);
    // The first entry that really is a Unit plays the dragged one; the cast gives null for other
    // kinds and the loop moves on.
    Unit* dragged = nullptr;
    for (const auto& r : battle.manager->playerUnits)
        if ((dragged = dynamic_cast<Unit*>(r.Get()))) break;
    const long before = Testing::Allocations();
    long calls = 0;
    size_t found = 0;
    for (auto _ : state) {
        // The world isn't stepped in here, so each call searches the same arrangement. The
        // reported time is for 100 calls, while the counters below are per call.
        for (int frame = 0; frame < 100; ++frame) found += dragged->GetAllyUnits(20).size();
        calls += 100;
    }
    state.counters["allies_per_call"] = static_cast<double>(found) / static_cast<double>(calls);
    state.counters["allocs_per_call"] = static_cast<double>(Testing::Allocations() - before) / static_cast<double>(calls);
}
BENCHMARK(BM_AllySearch)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
