// The battle canvas's panels: the hand during play, the start panel, and the
// two end screens.
//
// GameplayPanel gathers the card manager's hand widgets under its holder and
// restarts a hand card's cooldown fill whenever that card's idle timer begins
// a new wait.
//
// GameplayLevelCompletePanel is the victory screen: its claim pays a fixed
// 6000 gold and 150 gems at once and leaves the battle a second later, once
// the wallet has counted the reward up. The first click makes the
// claim button non-interactable, so a second tap before the scene is replaced
// pays nothing and loads nothing. GameplayDefeatPanel's start-over plays the
// same battle again, or the tutorial while it is not passed. Both leave
// through SceneLoads (the global manager's loader once it is installed).
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/foundations/CustomAction.h"
#include "game/foundations/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI {
class ActiveCard;
}

namespace Corvalis::Scripts::UI::GameplayPanels {

class GameplayPanel final : public Engine::Behaviour<GameplayPanel, BaseUIPanel> {
public:
    // Takes the card and spawn managers, fills the holder, follows the idle timers (once, however often shown).
    void Init() override;
    void FillCardsHolder();
    void ClearCardsHolder();
    // Restarts the cooldown fill of the hand card with `record`'s id.
    void UpdateCardUI(const Data::CardDataSO* record);
    static void StartCardCooldown(ActiveCard& card);

    static void RegisterFields(Engine::TypeBuilder<GameplayPanel>& t);

protected:
    void OnDestroy() override;

private:
    Engine::Ref<Managers::CardManager> _cardManager;    // taken in Init
    Engine::Ref<Managers::SpawnManager> _spawnManager;  // taken in Init
    Engine::Ref<Engine::SceneObject> _cardsHolder;        // authored: parent of the hand's widgets
};

class GameplayStartPanel final : public Engine::Behaviour<GameplayStartPanel, BaseUIPanel> {
public:
    void OnSpawnClick() {}

    static void RegisterFields(Engine::TypeBuilder<GameplayStartPanel>& t);

private:
    Engine::Ref<Engine::Button> _spawnButton;  // authored; no behaviour
};

class GameplayDefeatPanel final : public Engine::Behaviour<GameplayDefeatPanel, BaseUIPanel> {
public:
    // Attaches the buttons (once, however often shown) and takes the match manager.
    void Init() override;
    // The same battle again once the tutorial is passed; the tutorial otherwise.
    void OnStartOverButtonClick();
    void OnContinueButtonClick() {}
    void OnGemButtonClick() {}
    [[nodiscard]] Engine::Button* StartOverButton() const { return _startOverButton.Get(); }

    static void RegisterFields(Engine::TypeBuilder<GameplayDefeatPanel>& t);

protected:
    void OnDestroy() override;

private:
    Engine::Ref<Managers::GameplayManager> _gameplayManager;  // taken in Init
    Engine::Ref<Engine::Button> _continueButton;              // authored; no behaviour
    Engine::Ref<Engine::Button> _gemButton;                   // authored; no behaviour
    Engine::Ref<Engine::Button> _startOverButton;             // authored
};

class GameplayLevelCompletePanel final : public Engine::Behaviour<GameplayLevelCompletePanel, BaseUIPanel> {
public:
    static constexpr int64_t kClaimGold = 6000;
    static constexpr int64_t kClaimGems = 150;
    // Unscaled seconds between the claim and leaving: the wallet's count-up of the reward.
    static constexpr float kClaimCountSeconds = 1.0f;

    Utils::CustomAction<> OnClaimButtonClicked;  // before the reward is paid (the tutorial's step listens)

    // Attaches the buttons (once, however often shown), takes the managers, makes the claim available.
    void Init() override;
    // Once per show: raises OnClaimButtonClicked, pays the reward and, once it has counted up, leaves the battle.
    void OnClaimButtonClick();
    void OnX2CollectButtonClick() {}
    [[nodiscard]] Engine::Button* ClaimButton() const { return _claimButton.Get(); }

    static void RegisterFields(Engine::TypeBuilder<GameplayLevelCompletePanel>& t);

protected:
    void OnDestroy() override;

private:
    Engine::Routine LeaveAfterTheCount();

    Engine::Ref<Managers::GameplayManager> _gameplayManager;        // taken in Init
    Engine::Ref<Managers::PlayerStatsManager> _playerStatsManager;  // taken in Init
    Engine::Ref<Engine::Button> _claimButton;                       // authored
    Engine::Ref<Engine::Button> _x2CollectButton;                   // authored; no behaviour
    Engine::Ref<Engine::Text> _gemsText;                            // authored content, never written
    Engine::Ref<Engine::Text> _goldText;                            // authored content, never written
    bool _claimed = false;  // this show's reward is paid
};

}  // namespace Corvalis::Scripts::UI::GameplayPanels
