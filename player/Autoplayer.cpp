#include "player/Autoplayer.h"

#include "engine/core/FrameProfile.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/placeables/Unit.h"
#include "game/ui/GameplayPanels.h"
#include "player/ScreenPoints.h"

namespace Player {

namespace {

using namespace Corvalis::Scripts;

// World units: partners further apart than this are not worth the drag.
constexpr float kMergeReach = 6;
// Frames the pointer takes from the unit to its partner.
constexpr int kDragFrames = 8;

// A press here would reach a control or a panel, not the field under it.
bool OverInterface(Engine::Vector2 screen) { return Engine::UISystem::Get().IsPointerOverUI(screen); }

}  // namespace

Autoplayer& Autoplayer::Install(Engine::World& world, uint32_t seed, AutoplayStyle style) {
    Engine::SceneObject* o = world.CreateObject("Autoplayer");
    world.KeepAcrossScenes(o);
    auto* player = o->AddComponent<Autoplayer>();
    player->_random.seed(seed);
    player->_style = style;
    return *player;
}

void Autoplayer::Update() {
    if (_tutorial.Lead()) return;  // a lesson froze the game: follow it on its own clock
    if (Engine::Time::time() < _nextDecision) return;
    {
        const Engine::WorkScope work("autoplayer");
        Decide();
    }
    std::uniform_real_distribution<double> pause(0.5 * thinkSeconds, 1.5 * thinkSeconds);
    _nextDecision = Engine::Time::time() + pause(_random);
}

bool Autoplayer::Decide() {
    if (Engine::InputSystem::Get().ScriptPending()) return false;  // the last press is still being played
    if (TryEndScreen()) return true;
    if (_tutorial.ReturnToBattle()) return true;
    if (_upgradeVisit.Continue() || _upgradeVisit.ReturnToBattle()) return true;
    const Managers::GameplayManager* match = Managers::GameplayManager::Instance();
    const Managers::InputManager* input = Managers::InputManager::Instance();
    if (!match || !input || match->GameOver() || match->HasWaveCompleted() || !input->CanTap()) return false;
    return (Upgrades(_style) && (_upgradeVisit.Start() || (_tutorial.MayBuyLevels() && TryUpgrade()))) ||
           (Merges(_style) && _tutorial.MayMerge() && TryMerge()) || (Taps(_style) && TryTap());
}

// A shown victory screen: claim the reward; a shown defeat screen: retry.
bool Autoplayer::TryEndScreen() {
    Engine::World& world = Engine::World::Current();
    Engine::Button* button = nullptr;
    if (const auto* victory = world.FindFirst<UI::GameplayPanels::GameplayLevelCompletePanel>())
        button = victory->ClaimButton();
    else if (const auto* defeat = world.FindFirst<UI::GameplayPanels::GameplayDefeatPanel>())
        button = defeat->StartOverButton();
    if (!button || !button->gameObject()->activeInTree() || !button->IsInteractable()) return false;
    const auto* rect = button->gameObject()->Get<Engine::UIRect>();
    if (!rect) return false;
    Engine::InputSystem::Get().Tap(ScreenCentreOf(*rect));
    return true;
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
        const auto* rect = card->gameObject()->Get<Engine::UIRect>();
        if (!rect) continue;
        Engine::InputSystem::Get().Tap(ScreenCentreOf(*rect));
        return true;
    }
    return false;
}

bool Autoplayer::TryMerge() {
    const Managers::GameplayManager* match = Managers::GameplayManager::Instance();
    const Engine::Camera* camera = Engine::Camera::main();
    if (!match || !camera || !match->CanDrag()) return false;
    const std::vector<Placeables::Unit*> units = match->GetCastedUnits(Placeables::Placeable::Faction::Player);
    for (size_t i = 0; i < units.size(); ++i) {
        const Placeables::Unit* from = units[i];
        if (from->IsMerged() || from->IsDead()) continue;
        for (size_t j = i + 1; j < units.size(); ++j) {
            const Placeables::Unit* onto = units[j];
            if (onto->IsMerged() || onto->IsDead() || onto->GetUnitID() != from->GetUnitID()) continue;
            if (glm::distance(from->transform().position(), onto->transform().position()) > kMergeReach) continue;
            // Press on the unit's body, drop on the ground where its partner stands.
            const Engine::Vector3 a = camera->ScreenPointOf(from->transform().position() + Engine::Vector3(0, 1, 0));
            const Engine::Vector3 b = camera->ScreenPointOf(onto->transform().position());
            if (a.z <= 0 || b.z <= 0 || OverInterface({a.x, a.y}) || OverInterface({b.x, b.y})) continue;
            Engine::InputSystem::Get().Swipe({a.x, a.y}, {b.x, b.y}, kDragFrames);
            return true;
        }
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
    // Where the hand, the tabs or a panel cover the field a press is theirs, not the field's.
    if (OverInterface({screen.x, screen.y})) return false;
    Engine::InputSystem::Get().Tap({screen.x, screen.y});
    return true;
}

}  // namespace Player
