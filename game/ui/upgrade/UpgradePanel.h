// UpgradePanel: the upgrade screen, where the player spends gems.
//
// It lists one idle card per card of the player's deck (the deck's shared
// records, so what it buys is seen by the next unit the battle spawns), shows
// a model of the selected unit, and for the selected card its name, idle
// level, spawn cooldown, hit points and damage now and at the next level.
// An unlocked card offers its next idle level (UpgradeButton), a locked one
// its unlock (UnlockButton); a locked card's stats, its spawn cooldown too,
// read "???". Prices follow the unit-stats manager's rules and show as K/M/B
// texts; each button is interactable exactly while the gems cover its price,
// and follows every change of the balance.
//
// Set-up runs when the panel is first activated: the cards are cloned under
// `_characterList`, one model per card under the spawner (inactive, on the
// "Canvas3DObject" layer, its navigation agents switched off: a model is
// looked at, it never walks), and the deck's first card is selected. Models
// are made once per panel; selecting only switches them on and off.
//
// A purchase goes through the player-stats manager: a refused spend (not
// enough gems) logs its warning and changes nothing else. A press on a
// button the gems do not cover (not interactable then) wiggles it and plays
// the refused sound, as every refused purchase does (RefusedFeedback). A card
// unlocked here is unlocked in the battle hand too when the scene has a card
// manager; without one the unlock is kept all the same.
//
// Ownership: the cards and models are scene objects under the lists and the
// spawner; the panel refers to them weakly and destroys the models with itself.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/Fwd.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/foundations/CustomAction.h"
#include "game/foundations/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Engine {
class Template;
}
namespace Corvalis::Scripts::Card {
class IdleCard;
}
namespace Corvalis::Scripts::Controllers {
class ParticleController;
}

namespace Corvalis::Scripts::UI::Upgrade {

class UpgradableList;

class UpgradePanel final : public Engine::Behaviour<UpgradePanel, BaseUIPanel> {
public:
    Utils::CustomAction<Data::CardDataSO*> OnUnlockCard;  // after a successful unlock, with the card's record

    // Selects the cards with `unitID` and shows the first one's model and stats;
    // an id no card has only hides the models. Every card's click calls it.
    void ShowSpecificObject(int unitID);
    // Buys the selected card's next idle level, if the gems cover it.
    void OnUpgradeClick();
    // Unlocks the selected card, if the gems cover it.
    void OnUnlockClick();

    [[nodiscard]] Engine::Button* UpgradeButton() const { return _upgradeButton.Get(); }
    [[nodiscard]] Engine::Button* UnlockButton() const { return _unlockButton.Get(); }
    [[nodiscard]] int64_t CalculatedUpgradePrice() const noexcept { return _calculatedUpgradePrice; }
    [[nodiscard]] int64_t CalculatedUnlockPrice() const noexcept { return _calculatedUnlockPrice; }
    [[nodiscard]] double CalculatedSpawnCooldown() const noexcept { return _calculatedSpawnCooldown; }
    [[nodiscard]] double CalculatedHitpoints() const noexcept { return _calculatedHitpoints; }
    [[nodiscard]] double CalculatedDamage() const noexcept { return _calculatedDamage; }
    // The cards in display order (weak: scene objects under the character list).
    [[nodiscard]] const std::vector<Engine::Ref<Card::IdleCard>>& IdleCards() const noexcept { return _idleCards; }
    // The model registered for a card id, or none.
    [[nodiscard]] Engine::SceneObject* SpawnedUnit(int cardID) const;
    [[nodiscard]] size_t SpawnedUnitCount() const noexcept { return _spawnedUnits.size(); }

    static void RegisterFields(Engine::TypeBuilder<UpgradePanel>& t);

protected:
    // Set-up (see above); valid once the scene's managers have been created.
    void OnStart() override;
    void OnDestroy() override;

private:
    // ---- set-up steps ----
    void FillPlayerItemList();
    void FillIdleList();
    void TakeDataFromPrefs();
    void SpawnPrefabs();
    // ---- selection ----
    void HideAllUnits();
    void FocusSpecificCard(int unitID);
    void UnfocusAll();
    void UpdateUpgradeStatsUI(Card::IdleCard& card);
    void UpdateUnlockStatsUI(Card::IdleCard& card);
    void UpdateCardData(const Data::CardDataSO& card);
    void MakeCardDataUnknown();
    void CalculateUpgradeStats(const Data::CardDataSO& card);
    void CalculateUnlockStats(const Data::CardDataSO& card);
    void CalculateUpgradePrice(const Data::CardDataSO& card);
    void CalculateUnlockPrice(const Data::CardDataSO& card);
    void CalculateSpawnCooldown(const Data::CardDataSO& card);
    void CalculateHitPoints(const Data::CardDataSO& card);
    void CalculateDamage(const Data::CardDataSO& card);
    // Interactability of the two buttons against the gem balance (OnGemsChange listeners).
    void ValidToUpgradeUnit();
    void ValidToUnlockUnit();
    void DestroyAllUnits();
    void PlayPurchaseEffect();
    // A press on a button the gems do not cover.
    void OnUpgradeRefused();
    void OnUnlockRefused();

    // ---- taken when first activated ----
    Engine::Ref<Managers::PlayerStatsManager> _playerStatsManager;
    Engine::Ref<Managers::UnitStatsManager> _unitStatsManager;
    Engine::Ref<Managers::GameplayManager> _gameplayManager;
    Engine::Ref<Managers::CardManager> _cardManager;
    // ---- authored ----
    Engine::Ref<Engine::Button> _upgradeButton;      // buys the next idle level
    Engine::Ref<Engine::Text> _upgradeButtonText;    // its price
    Engine::Ref<Engine::Button> _unlockButton;       // unlocks the card
    Engine::Ref<Engine::Text> _unlockCharacterText;  // its price
    Engine::Ref<Engine::Text> _nameText;
    Engine::Ref<Engine::Text> _levelText;  // idle level
    Engine::Ref<Engine::Text> _spawnCooldownText;
    Engine::Ref<Engine::Text> _currentHealthText;  // hit points now
    Engine::Ref<Engine::Text> _upgradeHealthText;  // hit points at the next level
    Engine::Ref<Engine::Text> _currentDamageText;
    Engine::Ref<Engine::Text> _upgradeDamageText;
    Engine::Ref<Engine::Slider> _healthpointsSlider;         // current hit points (range authored)
    Engine::Ref<Engine::Slider> _attackSlider;               // current damage (range authored)
    Engine::Ref<UpgradableList> _characterList;              // parent of the idle cards
    Engine::Template* _idleCardPrefab = nullptr;             // carries an IdleCard; one clone per card
    Engine::Ref<UpgradableList> _kingList;                   // emptied and left empty
    Engine::Ref<Engine::SceneObject> _canvas3DObjectSpawner;  // optional: else the object "Canvas3DObjectContainer"
    // ---- live ----
    Engine::Ref<Controllers::ParticleController> _waveVFX;         // clone of the match's wave effect, or none
    std::vector<Engine::Ref<Card::IdleCard>> _idleCards;           // display order
    std::map<int, Engine::Ref<Engine::SceneObject>> _spawnedUnits;  // one inactive model per card id
    int64_t _calculatedUpgradePrice = 0;                           // gems: the selected card's next idle level
    int64_t _calculatedUnlockPrice = 0;                            // gems: the selected card's unlock
    double _calculatedSpawnCooldown = 0;                           // seconds, as last shown
    double _calculatedHitpoints = 0;                               // as last shown
    double _calculatedDamage = 0;                                  // as last shown
};

}  // namespace Corvalis::Scripts::UI::Upgrade
