/*
 * Fills the battle hand, restarts its card cooldowns and handles the buttons of the defeat and
 * victory screens. The Init methods run on every show, so they take the managers afresh and attach
 * listeners that OnDestroy later removes. During play, the spawn manager's event leads through
 * UpdateCardUI to the matching card's timer. On the end screens, start-over and claim lead to a
 * scene load, and whether the tutorial is passed decides which scene; the claim pays first and
 * waits before it loads.
 */
#include "game/ui/GameplayPanels.h"

#include <algorithm>
#include <vector>

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "game/cards/ActiveCard.h"
#include "game/data/CardDataSO.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/ui/SceneLoads.h"

namespace Corvalis::Scripts::UI::GameplayPanels {

namespace {
constexpr const char* kTutorialScene = "Tutorial";
constexpr const char* kFirstBattleScene = "G_Ice_Castle";
}  // namespace

// ---- the hand ------------------------------------------------------------------------------------

void GameplayPanel::Init() {
    _cardManager = Managers::CardManager::Instance();
    _spawnManager = Managers::SpawnManager::Instance();
    // The card manager must be taken before this call, because clearing the holder asks it which
    // children are hand cards.
    FillCardsHolder();
    if (Managers::SpawnManager* spawn = _spawnManager.Get())
        Attach<&GameplayPanel::UpdateCardUI>(spawn->OnCardIdleSpawnInitialized, this);
}

void GameplayPanel::OnDestroy() {
    if (Managers::SpawnManager* spawn = _spawnManager.Get())
        spawn->OnCardIdleSpawnInitialized.RemoveListener<&GameplayPanel::UpdateCardUI>(this);
}

// Can run again on each show: clearing spares the cards already in the holder, and the loop then
// parents every live card to it, whether or not it was there before.
void GameplayPanel::FillCardsHolder() {
    ClearCardsHolder();
    const Managers::CardManager* cards = _cardManager.Get();
    if (!cards) return;
    Engine::Transform* holder = _cardsHolder ? &_cardsHolder->transform() : nullptr;
    for (const auto& ref : cards->Cards())
        if (ActiveCard* card = ref.Get()) card->transform().SetParent(holder, false);
}

void GameplayPanel::ClearCardsHolder() {
    Engine::SceneObject* holder = _cardsHolder.Get();
    if (!holder) {
        Utils::DebugX::Error("Card Holder not linked!");
        return;
    }
    // The hand's own widgets may already sit here (the holder can be where the
    // card manager builds them); they are kept, anything else goes.
    const Managers::CardManager* cards = _cardManager.Get();
    // Compares by object identity. An empty card reference matches nothing, and with no card
    // manager no child counts as a hand card, so all of them are destroyed.
    auto isHandCard = [cards](const Engine::SceneObject& child) {
        return cards && std::any_of(cards->Cards().begin(), cards->Cards().end(),
                                    [&child](const auto& ref) { return ref && ref->gameObject() == &child; });
    };
    // Collected first and destroyed afterwards, so the walk over children() is finished before
    // Destroy can change that list.
    std::vector<Engine::SceneObject*> leaving;
    for (const auto& child : holder->children())
        if (!isHandCard(*child)) leaving.push_back(child.get());
    for (Engine::SceneObject* child : leaving) Engine::World::Current().Destroy(child);
}

// Matches on CardID, not on the record's address, so another record object with the same id still
// finds its card. The first match in the manager's order wins: with ids 4, 7, 7 a record of id 7
// restarts only the second card. A missing manager or a null record returns silently; the error is
// for a record whose id no hand card carries.
void GameplayPanel::UpdateCardUI(const Data::CardDataSO* record) {
    const Managers::CardManager* cards = _cardManager.Get();
    if (!cards || !record) return;
    for (const auto& ref : cards->Cards())
        if (ActiveCard* card = ref.Get(); card && card->GetCardDataSO() && card->GetCardDataSO()->CardID == record->CardID) {
            StartCardCooldown(*card);
            return;
        }
    Utils::DebugX::Error("Card not in deck!");
}

// The duration comes from the card's own record, not from the one the event passed; a card without
// a record is left as it is.
void GameplayPanel::StartCardCooldown(ActiveCard& card) {
    if (const Data::CardDataSO* record = card.GetCardDataSO()) card.StartCooldownTimer(record->SpawnCooldown);
}

void GameplayPanel::RegisterFields(Engine::TypeBuilder<GameplayPanel>& t) { t.Field("_cardsHolder", &GameplayPanel::_cardsHolder); }

BK_REGISTER_TYPE(GameplayPanel, "GameplayPanel") { GameplayPanel::RegisterFields(t); }

void GameplayStartPanel::RegisterFields(Engine::TypeBuilder<GameplayStartPanel>& t) {
    t.Field("_spawnButton", &GameplayStartPanel::_spawnButton);
}

BK_REGISTER_TYPE(GameplayStartPanel, "GameplayStartPanel") { GameplayStartPanel::RegisterFields(t); }

// ---- defeat --------------------------------------------------------------------------------------

void GameplayDefeatPanel::Init() {
    if (Engine::Button* b = _continueButton.Get()) Attach<&GameplayDefeatPanel::OnContinueButtonClick>(b->onClick, this);
    if (Engine::Button* b = _gemButton.Get()) Attach<&GameplayDefeatPanel::OnGemButtonClick>(b->onClick, this);
    if (Engine::Button* b = _startOverButton.Get()) Attach<&GameplayDefeatPanel::OnStartOverButtonClick>(b->onClick, this);
    _gameplayManager = Managers::GameplayManager::Instance();
    // Played from Init, so the cue starts once for each show of the panel.
    Managers::SoundCues::Play(Managers::SoundCue::Defeat);
}

void GameplayDefeatPanel::OnDestroy() {
    if (Engine::Button* b = _continueButton.Get()) b->onClick.RemoveListener<&GameplayDefeatPanel::OnContinueButtonClick>(this);
    if (Engine::Button* b = _gemButton.Get()) b->onClick.RemoveListener<&GameplayDefeatPanel::OnGemButtonClick>(this);
    if (Engine::Button* b = _startOverButton.Get())
        b->onClick.RemoveListener<&GameplayDefeatPanel::OnStartOverButtonClick>(this);
}

// A missing match manager counts as the tutorial not being passed, so the click then leads to the
// tutorial scene.
void GameplayDefeatPanel::OnStartOverButtonClick() {
    const Managers::GameplayManager* match = _gameplayManager.Get();
    if (match && match->IsTutorialPassed())
        SceneLoads::LoadCurrentScene();
    else
        SceneLoads::LoadSceneByName(kTutorialScene);
}

void GameplayDefeatPanel::RegisterFields(Engine::TypeBuilder<GameplayDefeatPanel>& t) {
    t.Field("_continueButton", &GameplayDefeatPanel::_continueButton)
        .Field("_gemButton", &GameplayDefeatPanel::_gemButton)
        .Field("_startOverButton", &GameplayDefeatPanel::_startOverButton);
}

BK_REGISTER_TYPE(GameplayDefeatPanel, "GameplayDefeatPanel") { GameplayDefeatPanel::RegisterFields(t); }

// ---- victory -------------------------------------------------------------------------------------

void GameplayLevelCompletePanel::Init() {
    if (Engine::Button* b = _claimButton.Get()) {
        Attach<&GameplayLevelCompletePanel::OnClaimButtonClick>(b->onClick, this);
        // A claim leaves the button disabled. It has to be enabled again here, and _claimed
        // cleared below, or a panel shown a second time could not be claimed.
        b->interactable = true;
    }
    if (Engine::Button* b = _x2CollectButton.Get()) Attach<&GameplayLevelCompletePanel::OnX2CollectButtonClick>(b->onClick, this);
    _gameplayManager = Managers::GameplayManager::Instance();
    _playerStatsManager = Managers::PlayerStatsManager::Instance();
    _claimed = false;
    Managers::SoundCues::Play(Managers::SoundCue::Victory);
}

void GameplayLevelCompletePanel::OnDestroy() {
    if (Engine::Button* b = _claimButton.Get()) b->onClick.RemoveListener<&GameplayLevelCompletePanel::OnClaimButtonClick>(this);
    if (Engine::Button* b = _x2CollectButton.Get())
        b->onClick.RemoveListener<&GameplayLevelCompletePanel::OnX2CollectButtonClick>(this);
}

void GameplayLevelCompletePanel::OnClaimButtonClick() {
    // The load below lands frames later; until then the screen stays up and a
    // second tap must neither pay nor load again.
    if (_claimed) return;
    // Set before the event is raised, so a listener that causes another click cannot make the
    // reward pay twice. The flag also covers direct calls of this method, which a disabled button
    // does not stop.
    _claimed = true;
    if (Engine::Button* b = _claimButton.Get()) b->interactable = false;

    OnClaimButtonClicked.Invoke();
    // With no stats manager nothing is paid, yet the battle is still left below.
    if (Managers::PlayerStatsManager* stats = _playerStatsManager.Get()) {
        stats->AddGold(kClaimGold);
        stats->AddGems(kClaimGems);
    }
    // The wallet counts the reward up before the battle is left, so the player sees it land.
    StartRoutine(LeaveAfterTheCount());
}

Engine::Routine GameplayLevelCompletePanel::LeaveAfterTheCount() {
    // Unscaled, so a paused game clock does not hold the player here. The length equals
    // CurrencyPanel's default _countSeconds of 1: a gain from 500 to 6500 gold has had its full
    // second to count up when the load begins. If that panel's count is made longer, the scene
    // changes mid-count.
    co_await Engine::WaitSecondsUnscaled(kClaimCountSeconds);
    // Asked after the wait, so tutorial progress made by a listener of OnClaimButtonClicked still
    // counts. A passed tutorial leads to the first battle scene; a tutorial not passed, or no
    // match manager, reloads the current scene.
    const Managers::GameplayManager* match = _gameplayManager.Get();
    if (match && match->IsTutorialPassed())
        SceneLoads::LoadSceneByName(kFirstBattleScene);
    else
        SceneLoads::LoadCurrentScene();
}

// Registers only the authored references; the managers and _claimed are set by Init on every show.
void GameplayLevelCompletePanel::RegisterFields(Engine::TypeBuilder<GameplayLevelCompletePanel>& t) {
    t.Field("_claimButton", &GameplayLevelCompletePanel::_claimButton)
        .Field("_x2CollectButton", &GameplayLevelCompletePanel::_x2CollectButton)
        .Field("_gemsText", &GameplayLevelCompletePanel::_gemsText)
        .Field("_goldText", &GameplayLevelCompletePanel::_goldText);
}

BK_REGISTER_TYPE(GameplayLevelCompletePanel, "GameplayLevelCompletePanel") { GameplayLevelCompletePanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::GameplayPanels
