// A battle with its spawning, card and opponent managers.
//
//   Testing::SpawnBattle s;                 // Battle + camera, areas, mana, input, spawn, hand, CPU
//   s.TapAt({0, 0, -6});                    // a scripted press on that ground point
//
// The field, castles, match manager and unit-stats manager are the Battle's
// (built in code); the player's and the opponent's decks and the hand card
// are the shipped content, loaded before the match manager's
// set-up runs, so set-up initialises the managers exactly as a battle scene
// does. The camera looks down on the field from behind the player's castle.
// The placement area covers z from -14 to 2, the forbidden area z from 4 to
// 14; both are flat trigger boxes on their own layers, authored lying flat
// (local Y along world Z). The forbidden area's renderer is the match
// manager's.
#pragma once

#include <algorithm>
#include <functional>

#include "BattleFixture.h"
#include "ProgressionFixture.h"
#include "engine/content/ContentDatabase.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Slider.h"
#include "game/cards/ActiveCard.h"
#include "game/data/DeckData.h"
#include "game/data/EconomyDataSO.h"
#include "game/data/UpgradeMultiplicatorsSO.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/opponent/CPUOpponentManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/managers/spawning/SpawnManager.h"

namespace Corvalis::Scripts::Managers {

// What content authors on these managers, for battles built in code.
struct ManaManagerAuthoring {
    static void SetCurrent(ManaManager& m, float amount) { m._currentManaAmount = amount; }
    static void SetFillSpeed(ManaManager& m, float perSecond) { m._manaFillSpeed = perSecond; }
    static void SetMin(ManaManager& m, float amount) { m._minManaAmount = amount; }
    static void SetMax(ManaManager& m, float amount) { m._maxManaAmount = amount; }
    static void SetSlider(ManaManager& m, Engine::Slider* s) { m._manaSlider = s; }
};
// The same definitions as in the deck and player-stats tests (one program, one definition).
struct DeckManagerAuthoring {
    static void Author(DeckManager& m, Data::DeckData* deck) { m._deckData = deck; }
};
struct PlayerStatsManagerAuthoring {
    static void Author(PlayerStatsManager& m, bool cheatOn) { m._cheatOn = cheatOn; }
};

}  // namespace Corvalis::Scripts::Managers

namespace Corvalis::Scripts {
struct CPUOpponentManagerAuthoring {
    static void Author(CPUOpponentManager& m, Data::DeckData* deck, int quota, int growth) {
        m._aiDeck = deck;
        m._maxUnitAmount = quota;
        m._increaseEachWaveUnitAmount = growth;
    }
};
}  // namespace Corvalis::Scripts

namespace Testing {

using Corvalis::Scripts::CPUOpponentManager;
using Corvalis::Scripts::Managers::CardManager;
using Corvalis::Scripts::Managers::DeckManager;
using Corvalis::Scripts::Managers::InputManager;
using Corvalis::Scripts::Managers::ManaManager;
using Corvalis::Scripts::Managers::ManaManagerAuthoring;
using Corvalis::Scripts::Managers::PlayerStatsManager;
using Corvalis::Scripts::Managers::SpawnManager;
using Corvalis::Scripts::Managers::UnitStatsManager;
using Corvalis::Scripts::UI::ActiveCard;

struct SpawnBattleOptions : BattleOptions {
    bool spawning =
        true;           // the spawn manager, the hand and the CPU opponent (with the decks); else mana and input only
    bool areas = true;  // the two ground areas (a scene without them is a content mistake)
    float manaFillSpeed = 1;  // mana per second
    int cpuQuota = 10;        // the opponent's first quota (the tutorial's 5 applies before it is passed)
    int cpuGrowth = 10;       // added to the quota at each wave
    // Runs before the managers' object becomes active (authored values, stored settings).
    std::function<void(class SpawnBattle&)> author;
};

class SpawnBattle {
public:
    using Options = SpawnBattleOptions;

    // Declared before the battle: its set-up fills them.
    Engine::ContentDatabase* content = nullptr;
    Engine::Camera* camera = nullptr;
    Engine::SceneObject* placementArea = nullptr;
    Engine::SceneObject* forbiddenArea = nullptr;
    Engine::MeshRenderer* forbiddenRenderer = nullptr;
    Engine::UIRect* cardsPanel = nullptr;
    DeckManager* decks = nullptr;
    UnitStatsManager* unitStats = nullptr;
    PlayerStatsManager* wallet = nullptr;
    ManaManager* mana = nullptr;
    InputManager* input = nullptr;
    SpawnManager* spawn = nullptr;
    CardManager* cards = nullptr;
    CPUOpponentManager* cpu = nullptr;

    Battle b;

    explicit SpawnBattle(Options options = Options()) : b(WithSetUp(options)) {
        Corvalis::Scripts::Managers::GameplayManagerAuthoring::SetForbiddenAreaRenderer(*b.manager, forbiddenRenderer);
    }

    // The screen point that shows this ground point.
    [[nodiscard]] Engine::Vector2 ScreenPointOf(const Engine::Vector3& ground) const {
        const Engine::Vector3 s = camera->ScreenPointOf(ground);
        return {s.x, s.y};
    }
    // Presses on `ground` in the next frame and steps it; releases in the frame after.
    void TapAt(const Engine::Vector3& ground) {
        Engine::InputSystem::Get().Tap(ScreenPointOf(ground));
        b.h.world.StepFrames(2);
    }
    [[nodiscard]] float ForbiddenAlpha() const {
        return forbiddenRenderer->material()->GetColor(Engine::MaterialProperty::kColor).a;
    }
    // The hand card of a card ID, or nullptr.
    [[nodiscard]] ActiveCard* HandCard(int cardId) const {
        for (const auto& ref : cards->Cards())
            if (ActiveCard* c = ref.Get(); c && c->GetCardDataSO()->CardID == cardId) return c;
        return nullptr;
    }

private:
    Options WithSetUp(Options options) {
        options.beforeSetUp = [this, options](Battle& battle) { SetUp(battle, options); };
        return options;
    }

    void SetUp(Battle& battle, const Options& options) {
        Engine::InputSystem::Get().Reset();
        Engine::World& world = battle.h.world;
        content = &Engine::ContentDatabase::Install(world);
        Engine::SceneObject* cam = world.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().localPosition = {0, 30, -30};
        cam->transform().LookAt({0, 0, 0});
        camera = cam->AddComponent<Engine::Camera>();

        placementArea = MakeArea(world, options.areas ? "PlacementArea" : "Untagged", {0, 0, -6}, 20, 16);
        forbiddenArea = MakeArea(world, options.areas ? "ForbiddenArea" : "Untagged", {0, 0, 9}, 20, 10);
        forbiddenRenderer = forbiddenArea->AddComponent<Engine::MeshRenderer>();
        forbiddenRenderer->material()->SetColor(Engine::MaterialProperty::kColor, {1, 0, 0, 0});

        if (options.spawning) MakePersistentManagers(battle, world);

        Engine::SceneObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<Engine::UIRect>();
        canvas->AddComponent<Engine::Canvas>();
        Engine::SceneObject* panel = world.CreateObject("CardsPanel", &canvas->transform());
        cardsPanel = panel->AddComponent<Engine::UIRect>();

        Engine::SceneObject* managers = world.CreateObject("SpawnManagers");
        managers->SetActiveFlag(false);
        mana = managers->AddComponent<ManaManager>();
        ManaManagerAuthoring::SetFillSpeed(*mana, options.manaFillSpeed);
        input = managers->AddComponent<InputManager>();
        if (options.spawning) {
            spawn = managers->AddComponent<SpawnManager>();
            cards = managers->AddComponent<CardManager>();
            cards->activeCardPrefab = content->LoadTemplate("templates/active_card.json");
            cards->CardsPanel = cardsPanel;
            cpu = managers->AddComponent<CPUOpponentManager>();
            Corvalis::Scripts::CPUOpponentManagerAuthoring::Author(
                *cpu, content->LoadAsset<Corvalis::Scripts::Data::DeckData>("data/decks/opponent_deck.json"),
                options.cpuQuota, options.cpuGrowth);
        }
        if (options.author) options.author(*this);
        managers->SetActiveFlag(true);
    }

    void MakePersistentManagers(Battle& battle, Engine::World& world) {
        using namespace Corvalis::Scripts;
        unitStats = battle.unitStats;  // the battle's, with its flat multipliers

        Engine::SceneObject* walletObject = world.CreateObject("PlayerStats");
        walletObject->SetActiveFlag(false);
        wallet = walletObject->AddComponent<PlayerStatsManager>();
        Managers::PlayerStatsManagerAuthoring::Author(*wallet, false);  // no top-up: tests give the gold they mean
        walletObject->SetActiveFlag(true);

        Engine::SceneObject* deckObject = world.CreateObject("Decks");
        deckObject->SetActiveFlag(false);
        decks = deckObject->AddComponent<DeckManager>();
        Managers::DeckManagerAuthoring::Author(*decks,
                                               content->LoadAsset<Data::DeckData>("data/decks/player_deck.json"));
        deckObject->SetActiveFlag(true);
        // The boot scene waits for the player's deck before any battle opens.
        for (int i = 0; i < 600 && !decks->IsDeckLoaded(); ++i) world.Step();
        EXPECT_TRUE(decks->IsDeckLoaded());
    }

    static Engine::SceneObject* MakeArea(Engine::World& world, const char* name, const Engine::Vector3& centre,
                                        float width, float depth) {
        Engine::SceneObject* o = world.CreateObject(name);
        o->SetActiveFlag(false);
        o->tag = name;
        o->layer = std::max(0, Engine::Layers::NameToLayer(name));
        o->transform().localPosition = centre;
        o->transform().SetLocalEulerAngles({90, 0, 0});  // flat: local Y runs along world Z
        auto* box = o->AddComponent<Engine::BoxCollider>();
        box->size = {width, depth, 0.1f};
        o->SetActiveFlag(true);
        return o;
    }
};

}  // namespace Testing
