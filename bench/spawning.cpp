// What taps and mana cost a frame, in the authored tap battle.
//
//   BM_ManaFrame/0        the refill of one frame with a full bar (two comparisons)
//   BM_ManaFrame/1        the refill of one frame while mana is filling (and the bar moves)
//   BM_TapTest/0          the input manager's frame without a new press (no ray)
//   BM_TapTest/1          a frame with a new press off both areas, with mana (two rays, no unit)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/platform/Systems.h"
#include "engine/settings/StoredSettings.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/spawning/InputManager.h"

namespace Corvalis::Scripts::Managers {
struct ManaManagerAuthoring {
    static void SetCurrent(ManaManager& m, float amount) { m._currentManaAmount = amount; }
};
}  // namespace Corvalis::Scripts::Managers

namespace {

using Corvalis::Scripts::Managers::CardManager;
using Corvalis::Scripts::Managers::InputManager;
using Corvalis::Scripts::Managers::ManaManager;

// The tap battle, loaded and set up, with mana full.
struct TapBattle {
    std::filesystem::path data;
    Engine::World world;

    TapBattle() {
        Engine::Log::SetQuiet(true);
        std::string dir = (std::filesystem::temp_directory_path() / "brightkeep-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        data = dir;
        Engine::StoredSettings::Open(data);
        Engine::ContentDatabase::Install(world);
        Engine::InstallSystems(world);
        std::string error;
        if (!world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single, &error)) std::abort();
        for (int i = 0; i < 600 && !(CardManager::Instance() && !CardManager::Instance()->Cards().empty()); ++i)
            world.Step();
        world.StepSeconds(5);  // a full bar
    }
    ~TapBattle() {
        Engine::StoredSettings::Close();
        std::filesystem::remove_all(data);
    }
};

void BM_ManaFrame(benchmark::State& state) {
    TapBattle b;
    ManaManager& mana = *ManaManager::Instance();
    const bool filling = state.range(0) == 1;
    int frame = 0;
    for (auto _ : state) {
        if (filling && ++frame % 200 == 0) Corvalis::Scripts::Managers::ManaManagerAuthoring::SetCurrent(mana, 0);
        mana.FillMana();
        benchmark::DoNotOptimize(mana.CurrentManaAmount());
    }
}
BENCHMARK(BM_ManaFrame)->Arg(0)->Arg(1);

void BM_TapTest(benchmark::State& state) {
    TapBattle b;
    InputManager& input = *InputManager::Instance();
    if (state.range(0) == 1) {
        // Between the two areas: both rays are cast, neither hits, no unit is made.
        const Engine::Vector3 s = Engine::Camera::main()->ScreenPointOf({0, 0, 0});
        Engine::InputSystem::Get().PressAt({s.x, s.y});
        b.world.Step();
    }
    for (auto _ : state) input.OnTapScreen();
}
BENCHMARK(BM_TapTest)->Arg(0)->Arg(1);

}  // namespace
