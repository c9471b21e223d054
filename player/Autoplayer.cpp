#include "player/Autoplayer.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/managers/spawning/SpawnManager.h"

namespace Player {

namespace {

using namespace Corvalis::Scripts;

// The centre of a control on the screen (overlay canvases: world corners are pixels).
Engine::Vector2 ScreenCentreOf(const Engine::RectTransform& rect) {
    Engine::Vector3 corners[4];
    rect.GetWorldCorners(corners);
    return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

}  // namespace

Autoplayer& Autoplayer::Install(Engine::World& world, uint32_t seed) {
    Engine::GameObject* o = world.CreateObject("Autoplayer");
    world.KeepAcrossScenes(o);
    auto* player = o->AddComponent<Autoplayer>();
    player->_random.seed(seed);
    return *player;
}

void Autoplayer::Update() {
    if (Engine::Time::time() < _nextDecision) return;
    Decide();
    std::uniform_real_distribution<double> pause(0.5 * thinkSeconds, 1.5 * thinkSeconds);
    _nextDecision = Engine::Time::time() + pause(_random);
}

bool Autoplayer::Decide() {
    if (Engine::InputSystem::Get().ScriptPending()) return false;  // the last press is still being played
    const Managers::GameplayManager* match = Managers::GameplayManager::Instance();
    const Managers::InputManager* input = Managers::InputManager::Instance();
    if (!match || !input || match->GameOver() || match->HasWaveCompleted() || !input->CanTap()) return false;
    return TryUpgrade() || TryTap();
}

bool Autoplayer::TryUpgrade() {
    const Managers::CardManager* cards = Managers::CardManager::Instance();
    const Managers::PlayerStatsManager* wallet = Managers::PlayerStatsManager::Instance();
    const Managers::UnitStatsManager* stats = Managers::UnitStatsManager::Instance();
    if (!cards || !wallet || !stats) return false;
    for (const auto& ref : cards->Cards()) {
        const UI::ActiveCard* card = ref.Get();
        if (!card || !card->IsUnlocked()) continue;
        const Data::CardDataSO* record = card->GetCardDataSO();
        if (wallet->Gold() < stats->CalculateActivePrice(record->UpgradePrice, record->CardActiveLevel)) continue;
        const auto* rect = card->gameObject()->GetComponent<Engine::RectTransform>();
        if (!rect) continue;
        Engine::InputSystem::Get().Tap(ScreenCentreOf(*rect));
        return true;
    }
    return false;
}

bool Autoplayer::TryTap() {
    const Managers::ManaManager* mana = Managers::ManaManager::Instance();
    const Engine::Camera* camera = Engine::Camera::main();
    if (!mana || !camera || mana->CurrentManaAmount() < mana->MinManaAmount()) return false;
    const Managers::SpawnManager* spawn = Managers::SpawnManager::Instance();
    if (!spawn) return false;
    // Where the field shows the placement area; inside it with a margin, so a
    // press never lands on its very edge.
    const Engine::Vector3 centre = spawn->PlacementAreaCenter();
    const Engine::Vector3 size = spawn->PlacementAreaSize();
    std::uniform_real_distribution<float> across(-0.45f, 0.45f);
    const Engine::Vector3 ground{centre.x + across(_random) * size.x, centre.y, centre.z + across(_random) * size.z};
    const Engine::Vector3 screen = camera->ScreenPointOf(ground);
    if (screen.z <= 0) return false;  // behind the camera
    Engine::InputSystem::Get().Tap({screen.x, screen.y});
    return true;
}

}  // namespace Player
