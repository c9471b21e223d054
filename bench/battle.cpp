// The match loop at scale: live fighters split between the sides, paired off
// in reach of each other so that every frame is a steady fight (blows start
// every second, land through the attack clip's event, hurt and move health
// bars; nobody dies). No rendering; the navigation crowd only where named.
//
//   BM_FirstBlows        the first five seconds of a 100-fighter battle, frame
//                        by frame, with the pairs arriving a few frames apart
//                        as cards and waves bring them in play: the slowest
//                        frame after the first against the median, and the
//                        frames holding first blows (the battle's first, and
//                        the worst) against the median of the frames holding
//                        as many later blows (first-use work shows up there
//                        as a hitch). Registered first so that it runs in a
//                        fresh process.
//   BM_BattleFrame/N/1   World::Step of the whole battle: the match loop,
//                        animators and their events, damage, health bars
//                        (and the UI's layout of them); /N/0 without bars
//   BM_CrowdBattleFrame/N  the same with every fighter's agent on a navigation
//                        surface: the whole simulation frame
//   BM_BarCost/N         N fighters with health bars against the same without,
//                        each measured in the same run: barsOverNone (goal
//                        at most 1.3 at 2,000)
//   BM_CrowdGrowth/N     the crowd frame of N fighters against 500 measured in
//                        the same run: over500 (goal at most 4.5 at 2,000)
//   BM_MatchLoop/N       the same loop over bare fighters (no animator, no
//                        bars): the registry walk alone
//   BM_RetargetFrame/N   a frame after a card use: every fighter chooses its
//                        closest enemy again (N searches over N/2 enemies)
//   BM_ClosestTarget/N   one closest-target search over N/2 enemies
//
// Allocations are counted per frame in the steady state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <unistd.h>

#include "engine/animation/Animator.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "engine/navigation/NavSurface.h"
#include "engine/navigation/NavTestScene.h"
#include "engine/physics/Collider.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "game/data/CardDataSO.h"
#include "game/data/GameplayDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/placeables/Building.h"
#include "game/placeables/Gates.h"
#include "game/placeables/Obstacle.h"
#include "game/placeables/Unit.h"
#include "game/ui/HealthBar.h"
#include "game/ui/UIManager.h"
#include "AllocationCounter.h"
#include "ManagerAuthoring.h"


namespace {

using namespace Corvalis::Scripts;
using Placeables::Placeable;
using Placeables::ThinkingPlaceable;
using Faction = Placeable::Faction;
using States = ThinkingPlaceable::States;

constexpr double kImmortal = 1e15;  // hit points nobody takes away in a benchmark

// A fighter with only the base behaviour: for the loop's own cost.
class BareFighter final : public Engine::Behaviour<BareFighter, ThinkingPlaceable> {};

class BenchBattle {
public:
    explicit BenchBattle(bool fullFighters, bool healthBars = true, int crowdAgents = 0) : _dataDir(std::filesystem::temp_directory_path() / ("brightkeep-bench-" + std::to_string(::getpid()))) {
        Engine::Time::fixedStep = 1.0f / 60.0f;
        Engine::Platform::SetDevelopmentBuild(false);  // the log channels stay silent, as on a device
        Engine::StoredSettings::Open(_dataDir);
        world.CreateScene("Bench");
        if (crowdAgents > 0) {
            // Ground under every pair (x -60..57, z from -30 on, 40 pairs a row) and both castles.
            const int rows = (crowdAgents / 2 + 39) / 40;
            const float farthest = static_cast<float>(rows - 1) * 3.0f - 30.0f + 1.0f;
            Engine::NavSurface* surface = Testing::MakeField(world, 130, 2.0f * std::max(50.0f, farthest + 5.0f));
            surface->maxAgents = crowdAgents + 8;
            if (!surface->BuildNavMesh()) std::abort();
        }
        MakeData(fullFighters);
        Engine::SceneObject* playersCastle = MakeCastle("PlayerCastle", -40);
        Engine::SceneObject* opponentsCastle = MakeCastle("OpponentCastle", 40);
        Engine::SceneObject* managers = world.CreateObject("Managers");
        managers->SetActiveFlag(false);
        managers->AddComponent<UI::UIManager>()->SetHealthBarPrefab(fullFighters && healthBars ? _healthBar.get() : nullptr);
        manager = managers->AddComponent<Managers::GameplayManager>();
        Managers::GameplayManagerAuthoring::Author(*manager, nullptr, playersCastle, opponentsCastle, &_castleData, &_settings);
        managers->SetActiveFlag(true);
        world.StepFrames(2);  // the start routine registers the castles
    }
    ~BenchBattle() {
        Engine::StoredSettings::Close();
        std::error_code ec;
        std::filesystem::remove_all(_dataDir, ec);
    }

    // Pairs of fighters, one of each side 1 unit apart, pairs 3 units apart;
    // `first` is the place of the first pair.
    void AddPairs(int pairs, bool full, int first = 0) {
        for (int i = first; i < first + pairs; ++i) {
            const float x = static_cast<float>(i % 40) * 3.0f - 60.0f;
            const float z = static_cast<float>(i / 40) * 3.0f - 30.0f;
            if (full) {
                manager->UseCard(&_card, {x, 0, z}, Faction::Player, Data::DeckType::Active);
                manager->UseCard(&_card, {x, 0, z + 1}, Faction::Opponent, Data::DeckType::Active);
            } else {
                AddBare({x, 0, z}, Faction::Player);
                AddBare({x, 0, z + 1}, Faction::Opponent);
            }
        }
        for (const auto& r : manager->allThinkingPlaceables)
            if (r->hitPoints < kImmortal / 2) r->hitPoints = kImmortal;  // the new ones
    }

    // A card use that places nothing: only its re-target of every fighter.
    void Retarget() { manager->UseCard(&_emptyCard, {0, 0, 0}, Faction::Player, Data::DeckType::Active); }

    Engine::World world;
    Managers::GameplayManager* manager = nullptr;

private:
    void AddBare(Engine::Vector3 at, Faction side) {
        Engine::SceneObject* o = world.CreateObject("Bare");
        o->transform().localPosition = at;
        auto* f = o->AddComponent<BareFighter>();
        f->faction = side;
        f->attackRange = 1.5f;
        f->attackRatio = 1;
        f->damage = 10;
        f->state = States::Idle;
        manager->AddPlaceableToList(*f);
    }

    Engine::SceneObject* MakeCastle(const char* name, float z) {
        Engine::SceneObject* o = world.CreateObject(name);
        o->transform().localPosition = {0, 0, z};
        o->AddComponent<Placeables::Building>();
        return o;
    }

    void MakeData(bool full) {
        _castleData.pType = Placeable::PlaceableType::Castle;
        _castleData.targetType = Placeable::PlaceableTarget::None;
        _castleData.hitPoints = 1000;
        if (!full) return;

        auto bar = std::make_unique<Engine::SceneObject>("HealthBar");
        bar->AddComponent<Engine::UIRect>();
        bar->AddComponent<Engine::Canvas>()->renderMode = Engine::RenderMode::WorldSpace;
        auto* healthBar = bar->AddComponent<UI::HealthBar>();
        auto widget = std::make_unique<Engine::SceneObject>("Widget");
        widget->AddComponent<Engine::UIRect>();
        widget->AddComponent<Engine::Image>();  // the frame, as the game's bar has
        auto fill = std::make_unique<Engine::SceneObject>("Fill");
        auto* fillRect = fill->AddComponent<Engine::UIRect>();
        fill->AddComponent<Engine::Image>();
        Engine::SceneObject* w = bar->AddChild(std::move(widget));
        w->AddChild(std::move(fill));
        healthBar->wholeWidget = w;
        healthBar->bar = fillRect;
        _healthBar = std::make_unique<Engine::Template>("bench/health_bar.json", std::move(bar));

        auto fighter = std::make_unique<Engine::SceneObject>("Fighter");
        fighter->AddComponent<Engine::CapsuleCollider>();
        fighter->AddComponent<Engine::NavAgent>();
        fighter->AddComponent<Engine::Animator>()->controller = "animation/warrior.json";
        fighter->AddComponent<Placeables::Unit>();
        _fighter = std::make_unique<Engine::Template>("bench/fighter.json", std::move(fighter));

        _fighterData.pType = Placeable::PlaceableType::Unit;
        _fighterData.associatedPrefab = _fighter.get();
        _fighterData.attackRange = 1.5f;
        _fighterData.attackRatio = 1;
        _fighterData.damagePerAttack = 10;
        _card.PlaceablesData = {&_fighterData};
        _card.RelativeOffsets = {Engine::Vector3(0)};
    }

    std::filesystem::path _dataDir;
    Data::GameplayDataSO _settings;
    Data::PlaceableDataSO _castleData, _fighterData;
    Data::CardDataSO _card, _emptyCard;
    std::unique_ptr<Engine::Template> _healthBar, _fighter;
};

void Measure(benchmark::State& state, BenchBattle& battle, bool retargetEveryFrame) {
    battle.world.StepFrames(120);  // everyone has found a target, walked nowhere and is fighting
    const long before = Testing::Allocations();
    long frames = 0;
    for (auto _ : state) {
        if (retargetEveryFrame) battle.Retarget();
        battle.world.Step();
        ++frames;
    }
    state.counters["fighters"] = static_cast<double>(battle.manager->allThinkingPlaceables.size() - 2);
    state.counters["allocs_per_frame"] = static_cast<double>(Testing::Allocations() - before) / static_cast<double>(frames);
}

void BM_FirstBlows(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    // A battle's fighters do not all strike in one frame: they come in as
    // cards are played and waves spawn, a few frames apart, and strike on
    // their own clocks from then on. Placing all 100 at once made every
    // second's frame carry 100 blows against idle frames between, which
    // measures a crowd striking in step, not first-use work.
    constexpr int kPairs = 50, kFramesApart = 3, kFrames = kPairs * kFramesApart + 150;
    struct FrameRecord {
        double ms = 0;
        int blows = 0, firstBlows = 0;
        bool arrival = false;  // a pair came in before this frame
    };
    std::vector<FrameRecord> frames;
    for (auto _ : state) {
        BenchBattle battle(true);
        frames.clear();
        std::map<const ThinkingPlaceable*, double> hitPoints;  // of each fighter after the last frame
        for (int f = 0; f < kFrames; ++f) {
            const bool arrival = f % kFramesApart == 0 && f / kFramesApart < kPairs;
            if (arrival) battle.AddPairs(1, true, f / kFramesApart);
            for (const auto& p : battle.manager->allThinkingPlaceables) hitPoints.try_emplace(p.Get(), p->hitPoints);
            const auto t0 = Clock::now();
            battle.world.Step();
            FrameRecord r;
            r.arrival = arrival;
            r.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            for (const auto& p : battle.manager->allThinkingPlaceables) {
                double& before = hitPoints[p.Get()];
                if (p->hitPoints < before) {
                    ++r.blows;  // one blow a frame at most: pairs are one against one
                    r.firstBlows += before == kImmortal;
                }
                before = p->hitPoints;
            }
            frames.push_back(r);
        }
    }
    std::vector<double> rest;
    for (size_t f = 1; f < frames.size(); ++f) rest.push_back(frames[f].ms);
    std::sort(rest.begin(), rest.end());
    const double median = rest[rest.size() / 2];
    state.counters["firstMs"] = frames.front().ms;
    state.counters["maxAfterFirstMs"] = rest.back();
    state.counters["medianMs"] = median;
    state.counters["maxOverMedian"] = median > 0 ? rest.back() / median : 0;
    const auto slowest = std::max_element(frames.begin() + 1, frames.end(),
                                          [](const FrameRecord& a, const FrameRecord& b) { return a.ms < b.ms; });
    state.counters["slowestFrame"] = static_cast<double>(slowest - frames.begin());
    state.counters["slowestBlows"] = slowest->blows;
    state.counters["slowestArrival"] = slowest->arrival;
    // The same without the frames right after a pair was placed (their start-up, not a blow).
    double slowestFight = 0;
    for (size_t f = 1; f < frames.size(); ++f)
        if (!frames[f].arrival) slowestFight = std::max(slowestFight, frames[f].ms);
    state.counters["maxFightOverMedian"] = median > 0 ? slowestFight / median : 0;
    // First blows against the frames holding as many blows and no first one:
    // the battle's very first blow, and the worst of all first blows.
    double first = 0, worst = 0;
    int blows = 0;
    for (const FrameRecord& r : frames) {
        if (r.firstBlows == 0) continue;
        std::vector<double> same;
        for (const FrameRecord& o : frames)
            if (o.firstBlows == 0 && o.blows == r.blows) same.push_back(o.ms);
        if (same.empty()) continue;
        std::sort(same.begin(), same.end());
        const double ratio = r.ms / same[same.size() / 2];
        if (blows == 0) first = ratio;
        worst = std::max(worst, ratio);
        blows += r.firstBlows;
    }
    state.counters["battleFirstBlowOverSame"] = first;
    state.counters["worstFirstBlowOverSame"] = worst;
    state.counters["firstBlows"] = blows;
}
BENCHMARK(BM_FirstBlows)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BattleFrame(benchmark::State& state) {
    BenchBattle battle(true, state.range(1) != 0);
    battle.AddPairs(static_cast<int>(state.range(0)) / 2, true);
    Measure(state, battle, false);
}
BENCHMARK(BM_BattleFrame)->ArgsProduct({{100, 500, 1000, 2000, 4000}, {1, 0}})->Unit(benchmark::kMicrosecond);

void BM_CrowdBattleFrame(benchmark::State& state) {
    const int fighters = static_cast<int>(state.range(0));
    BenchBattle battle(true, true, fighters);
    battle.AddPairs(fighters / 2, true);
    Measure(state, battle, false);
}
BENCHMARK(BM_CrowdBattleFrame)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Milliseconds a steady frame of `battle` takes, the median of `rounds` rounds of `frames` frames.
double SteadyFrameMs(BenchBattle& battle, int frames, int rounds = 5) {
    using Clock = std::chrono::steady_clock;
    battle.world.StepFrames(120);
    std::vector<double> ms;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        battle.world.StepFrames(frames);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Frames a measurement round takes: about the same wall time at every size.
int RoundFrames(int fighters) { return std::max(10, 40000 / std::max(fighters, 100)); }

void BM_BarCost(benchmark::State& state) {
    const int fighters = static_cast<int>(state.range(0));
    double with = 0, without = 0;
    for (auto _ : state) {
        {
            BenchBattle battle(true, false);
            battle.AddPairs(fighters / 2, true);
            without = SteadyFrameMs(battle, RoundFrames(fighters));
        }
        {
            BenchBattle battle(true, true);
            battle.AddPairs(fighters / 2, true);
            with = SteadyFrameMs(battle, RoundFrames(fighters));
        }
    }
    state.counters["barsMs"] = with;
    state.counters["noBarsMs"] = without;
    state.counters["barsOverNone"] = without > 0 ? with / without : 0;
    state.counters["usPerBar"] = (with - without) * 1000.0 / fighters;
}
BENCHMARK(BM_BarCost)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CrowdGrowth(benchmark::State& state) {
    const int fighters = static_cast<int>(state.range(0));
    double at500 = 0, atN = 0;
    for (auto _ : state) {
        {
            BenchBattle battle(true, true, 500);
            battle.AddPairs(250, true);
            at500 = SteadyFrameMs(battle, RoundFrames(500));
        }
        {
            BenchBattle battle(true, true, fighters);
            battle.AddPairs(fighters / 2, true);
            atN = SteadyFrameMs(battle, RoundFrames(fighters));
        }
    }
    state.counters["frameMs"] = atN;
    state.counters["frame500Ms"] = at500;
    state.counters["over500"] = at500 > 0 ? atN / at500 : 0;
    state.counters["usPerFighter"] = atN * 1000.0 / fighters;
}
BENCHMARK(BM_CrowdGrowth)->Arg(100)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MatchLoop(benchmark::State& state) {
    BenchBattle battle(false);
    battle.AddPairs(static_cast<int>(state.range(0)) / 2, false);
    Measure(state, battle, false);
}
BENCHMARK(BM_MatchLoop)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_RetargetFrame(benchmark::State& state) {
    BenchBattle battle(false);
    battle.AddPairs(static_cast<int>(state.range(0)) / 2, false);
    Measure(state, battle, true);
}
BENCHMARK(BM_RetargetFrame)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

void BM_ClosestTarget(benchmark::State& state) {
    BenchBattle battle(false);
    battle.AddPairs(static_cast<int>(state.range(0)) / 2, false);
    const auto* enemies = &battle.manager->allOpponents;
    ThinkingPlaceable* found = nullptr;
    float x = 0;
    for (auto _ : state) {
        Managers::GameplayManager::FindClosestInList({x, 0, 0}, enemies, found);
        benchmark::DoNotOptimize(found);
        x = x > 50 ? -50 : x + 0.37f;
    }
    state.counters["enemies"] = static_cast<double>(enemies->size());
}
BENCHMARK(BM_ClosestTarget)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
