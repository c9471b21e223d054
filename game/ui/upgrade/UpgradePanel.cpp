/*
 * Runs the upgrade screen: it builds one card and one hidden model per deck record, then turns a
 * selection into labels, sliders and a price, and a button press into a gem spend. Selection goes
 * through ShowSpecificObject, which focuses the card and takes either the locked or the unlocked
 * path; both store a price in a member and then recheck the matching button. The purchase handlers
 * spend that stored price without working it out again, so it has to belong to the focused card.
 * The records' CardIdleLevel feeds the price and stat calculations, which is why it is filled in
 * before the first selection.
 */
#include "game/ui/upgrade/UpgradePanel.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/navigation/NavAgent.h"
#include "game/analytics/BrightkeepEvents.h"
#include "game/foundations/RunStats.h"
#include "game/cards/IdleCard.h"
#include "game/data/CardDataSO.h"
#include "game/data/PlaceableDataSO.h"
#include "game/effects/ParticleController.h"
#include "game/foundations/Constants.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/cards/DeckManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/ui/feedback/RefusedFeedback.h"
#include "game/ui/upgrade/UpgradableList.h"

namespace Corvalis::Scripts::UI::Upgrade {

namespace {

using Utils::CorvalisExtensions;
using Utils::DebugX;

constexpr const char* kSpawnerName = "Canvas3DObjectContainer";
constexpr const char* kUnknown = "???";

// An authored reference may be unset, so this and the three helpers below skip an empty one, and a
// panel with only some of its widgets wired still works.
void SetText(const Engine::Ref<Engine::Text>& label, std::string text) {
    if (Engine::Text* t = label.Get()) t->text = std::move(text);
}
// Sliders take a float, so a large value is rounded on the bar (16777217 becomes 16777216), while
// the labels are formatted from the full double.
void SetSlider(const Engine::Ref<Engine::Slider>& slider, double value) {
    if (Engine::Slider* s = slider.Get()) s->SetValue(static_cast<float>(value));
}
// Switches the button's whole object, so a hidden button takes no presses; SetInteractable leaves
// it on screen, where a press still gives the refused feedback.
void SetShown(const Engine::Ref<Engine::Button>& button, bool shown) {
    if (Engine::Button* b = button.Get()) b->gameObject()->SetActiveFlag(shown);
}
void SetInteractable(const Engine::Ref<Engine::Button>& button, bool interactable) {
    if (Engine::Button* b = button.Get()) b->interactable = interactable;
}
// Stats and model both come from the first placeable alone, whatever else the card lists. Callers
// must handle null, which an empty list gives.
const Data::PlaceableDataSO* FirstPlaceable(const Data::CardDataSO& card) {
    return card.PlaceablesData.empty() ? nullptr : card.PlaceablesData.front();
}

// Holds an object inactive for a scope and restores it after: what is cloned
// under it meanwhile is made without starting (no OnEnabled, no OnCreate).
class HeldInactive {
public:
    // Accepts null, and remembers the object's own flag, so that an object already inactive on
    // entry is left inactive at the end.
    explicit HeldInactive(Engine::SceneObject* object) : _object(object), _wasActive(object && object->activeFlag()) {
        if (_wasActive) _object->SetActiveFlag(false);
    }
    ~HeldInactive() {
        if (_wasActive) _object->SetActiveFlag(true);
    }
    // A copy would switch the object back on when the first of the two ended, while cloning might
    // still be going on.
    HeldInactive(const HeldInactive&) = delete;
    HeldInactive& operator=(const HeldInactive&) = delete;

private:
    // Not owned, and used again by the destructor, so the object must outlive the scope.
    Engine::SceneObject* _object;
    bool _wasActive;
};

}  // namespace

// ---- set-up ---------------------------------------------------------------------------------------

void UpgradePanel::OnStart() {
    // An authored spawner wins over the search by name. If neither gives one, SpawnPrefabs reports
    // it.
    if (!_canvas3DObjectSpawner.Get()) _canvas3DObjectSpawner = Engine::World::Current().Find(kSpawnerName);
    if (Engine::Button* b = _upgradeButton.Get()) Attach<&UpgradePanel::OnUpgradeClick>(b->onClick, this);
    if (Engine::Button* b = _unlockButton.Get()) Attach<&UpgradePanel::OnUnlockClick>(b->onClick, this);
    if (Engine::Button* b = _upgradeButton.Get()) Attach<&UpgradePanel::OnUpgradeRefused>(b->onRefusedClick, this);
    if (Engine::Button* b = _unlockButton.Get()) Attach<&UpgradePanel::OnUnlockRefused>(b->onRefusedClick, this);
    // Hidden until a selection decides which of the two buttons fits the card; with an empty deck
    // nothing is selected and it stays hidden.
    SetShown(_unlockButton, false);

    // The managers are taken before the fill steps, which already need them: the levels and prices
    // read the unit stats, the effect comes from the gameplay manager, and the first selection
    // checks the wallet.
    _playerStatsManager = Managers::PlayerStatsManager::Instance();
    _unitStatsManager = Managers::UnitStatsManager::Instance();
    _gameplayManager = Managers::GameplayManager::Instance();
    _cardManager = Managers::CardManager::Instance();
    if (Managers::PlayerStatsManager* wallet = _playerStatsManager.Get()) {
        wallet->OnGemsChange.AddListener<&UpgradePanel::ValidToUnlockUnit>(this);
        wallet->OnGemsChange.AddListener<&UpgradePanel::ValidToUpgradeUnit>(this);
    }

    // Filling comes last because it ends by selecting a card, which uses the buttons, managers and
    // spawner set up above.
    FillPlayerItemList();
    FillIdleList();
}

void UpgradePanel::FillPlayerItemList() {
    if (UpgradableList* kings = _kingList.Get()) kings->Clear();
    DebugX::Event("King equip loaded!");
}

// The steps build on one another: the cards are cloned first, then their records get their levels,
// then the models are made from those cards, and the selection comes last because it needs all
// three.
void UpgradePanel::FillIdleList() {
    UpgradableList* list = _characterList.Get();
    if (list) list->Clear();
    const Managers::DeckManager* deck = Managers::DeckManager::Instance();
    const std::vector<Data::CardDataSO*> cards = deck ? deck->GetAllCards() : std::vector<Data::CardDataSO*>{};
    // Reports only the first thing that is missing. The steps below still run, and with no cards
    // made their loops do nothing and the selection finds no match.
    if (!_idleCardPrefab)
        DebugX::Error(gameObject()->Path() +
                      ": UpgradePanel: field \"_idleCardPrefab\" is not set; the card list is empty");
    else if (!list)
        DebugX::Error(gameObject()->Path() +
                      ": UpgradePanel: field \"_characterList\" is not set; the card list is empty");
    else if (cards.empty())
        DebugX::Error(gameObject()->Path() + ": UpgradePanel found no cards in the player's deck");
    if (_idleCardPrefab && list) {
        _idleCards.reserve(cards.size());
        for (Data::CardDataSO* record : cards) {
            Engine::SceneObject* clone = Engine::World::Current().CloneObject(*_idleCardPrefab, &list->transform());
            auto* card = clone->Get<Card::IdleCard>();
            // The template is the same for every record, so the first clone without an IdleCard
            // ends the loop. That clone is destroyed so that no stray object stays in the list.
            if (!card) {
                DebugX::Error(gameObject()->Path() +
                              ": UpgradePanel: field \"_idleCardPrefab\": the template has no IdleCard");
                Engine::World::Current().Destroy(clone);
                break;
            }
            // Gives each clone a name that can be told apart in the scene: a CardImage of "Knight"
            // makes "KnightCard".
            CorvalisExtensions::Rename(*clone, record->CardImage + "Card");
            card->Init(record);
            _idleCards.emplace_back(card);
        }
    }
    TakeDataFromPrefs();
    DebugX::Event("Characters loaded!");
    SpawnPrefabs();
    if (!cards.empty()) ShowSpecificObject(cards.front()->CardID);
    DebugX::Event("Current character model spawned!");
}

void UpgradePanel::TakeDataFromPrefs() {
    const Managers::UnitStatsManager* stats = _unitStatsManager.Get();
    for (const auto& ref : _idleCards) {
        Card::IdleCard* card = ref.Get();
        Data::CardDataSO* record = card ? card->GetCardDataSO() : nullptr;
        if (!record) continue;
        // Written into the shared record, where the price and stat calculations read it. A locked
        // card counts as level 1, and so does every card when there is no stats manager: a stored
        // level of 7 gives 7 for an unlocked card and 1 for a locked one.
        record->CardIdleLevel = card->IsUnlocked() && stats ? stats->GetIdleLevel(record->CardID) : 1;
    }
}

void UpgradePanel::SpawnPrefabs() {
    Engine::SceneObject* spawner = _canvas3DObjectSpawner.Get();
    if (!spawner) {
        DebugX::Error(gameObject()->Path() +
                      ": UpgradePanel: no \"_canvas3DObjectSpawner\" authored and no object named \"" + kSpawnerName +
                      "\"; the unit models are not shown");
        return;
    }
    Engine::World& world = Engine::World::Current();
    Engine::Transform& at = spawner->transform();
    // The clones are made while the spawner is held inactive, so a unit's parts
    // (its navigation agent above all) never start as if it stood on the field.
    HeldInactive held(spawner);
    // The panel plays its own clone, so a purchase does not disturb the match's effect. Without a
    // gameplay manager or a wave effect, _waveVFX stays empty and purchases simply play nothing.
    if (const Managers::GameplayManager* match = _gameplayManager.Get())
        if (const Controllers::ParticleController* effect = match->WaveVFX()) {
            // The effect is cloned with zero rotation, whereas the models below take the spawner's
            // rotation.
            Engine::SceneObject* clone =
                world.CloneObject(*effect->gameObject(), at.position(), Engine::EulerDegrees(Engine::Vector3(0)), &at);
            _waveVFX = clone->Get<Controllers::ParticleController>();
        }
    const int layer = Engine::Layers::NameToLayer(ApplicationCore::Constants::LayerNames::Canvas3DObject);
    for (const auto& ref : _idleCards) {
        Card::IdleCard* card = ref.Get();
        const Data::CardDataSO* record = card ? card->GetCardDataSO() : nullptr;
        const Data::PlaceableDataSO* placeable = record ? FirstPlaceable(*record) : nullptr;
        // Attached before the template check, so a card without a model can still be selected; its
        // click then shows the stats alone.
        if (card) card->OnCardClickInt.AddListener<&UpgradePanel::ShowSpecificObject>(this);
        if (!placeable || !placeable->associatedPrefab) {
            if (record)
                DebugX::Error(gameObject()->Path() + ": UpgradePanel: card \"" + record->assetPath +
                              "\" has no placeable template to show");
            continue;
        }
        Engine::SceneObject* model = world.CloneObject(*placeable->associatedPrefab, at.position(), at.rotation(), &at);
        // The model's own flag is cleared while the spawner is still held inactive. When the scope
        // ends and the spawner comes back on, the model therefore stays hidden until its card is
        // selected.
        model->SetActiveFlag(false);
        std::vector<Engine::NavAgent*> agents;
        model->GetAllInChildren<Engine::NavAgent>(agents, true);
        // Holding the spawner inactive only delays the start. Selecting a card activates its model
        // later, so the agents have to be switched off themselves or they would start then.
        for (Engine::NavAgent* agent : agents) agent->SetEnabled(false);
        CorvalisExtensions::SetLayerRecursively(model, layer);
        // The map keeps one model per card id, so the ids in the deck have to differ for every
        // model to stay reachable through SpawnedUnit.
        _spawnedUnits[record->CardID] = model;
    }
    DebugX::Data("Spawned " + std::to_string(_spawnedUnits.size()) + " objects");
}

// ---- selection -----------------------------------------------------------------------------------

void UpgradePanel::ShowSpecificObject(int unitID) {
    // Everything goes off first, so at most one registered model is on afterwards. An id that no
    // card has stops after this step: the focus, buttons, labels and prices stay those of the
    // earlier selection.
    HideAllUnits();
    Card::IdleCard* shown = nullptr;
    for (const auto& ref : _idleCards) {
        Card::IdleCard* card = ref.Get();
        if (card && card->GetCardDataSO() && card->GetCardDataSO()->CardID == unitID) {
            shown = card;
            break;
        }
    }
    if (!shown) return;
    // Picks the button that fits the card; its price and whether it can be pressed are settled by
    // the branch taken below.
    FocusSpecificCard(unitID);
    // A locked card leaves here with its model still hidden, its stats masked and only the unlock
    // price worked out.
    if (!shown->IsUnlocked()) {
        UpdateUnlockStatsUI(*shown);
        return;
    }
    // There may be no model, when the card had no template to clone; the stats are shown all the
    // same.
    if (Engine::SceneObject* model = SpawnedUnit(unitID)) model->SetActiveFlag(true);
    UpdateUpgradeStatsUI(*shown);
}

void UpgradePanel::HideAllUnits() {
    for (const auto& [id, model] : _spawnedUnits)
        if (Engine::SceneObject* m = model.Get()) m->SetActiveFlag(false);
}

void UpgradePanel::UnfocusAll() {
    for (const auto& ref : _idleCards)
        if (Card::IdleCard* card = ref.Get()) card->Unfocus();
}

// The old focus is removed first because the purchase handlers act on whichever card is focused,
// and a leftover one could be charged for. The loop does not stop at the first match: each card
// with the id gets the focus, and the last one decides which button shows.
void UpgradePanel::FocusSpecificCard(int unitID) {
    UnfocusAll();
    for (const auto& ref : _idleCards) {
        Card::IdleCard* card = ref.Get();
        if (!card || !card->GetCardDataSO() || card->GetCardDataSO()->CardID != unitID) continue;
        card->Focus();
        const bool unlocked = card->IsUnlocked();
        SetShown(_upgradeButton, unlocked);
        SetShown(_unlockButton, !unlocked);
    }
}

void UpgradePanel::UpdateUnlockStatsUI(Card::IdleCard& card) {
    if (const Data::CardDataSO* record = card.GetCardDataSO()) CalculateUnlockStats(*record);
}

// The price must be stored before ValidToUnlockUnit, which compares the balance with the stored
// value. The other way round, the button would answer for the price of the locked card selected
// before.
void UpgradePanel::CalculateUnlockStats(const Data::CardDataSO& card) {
    MakeCardDataUnknown();
    CalculateUnlockPrice(card);
    ValidToUnlockUnit();
}

// Only the widgets are masked. The calculated cooldown, hit points and damage keep the values of
// the last unlocked card shown, and their accessors go on returning them.
void UpgradePanel::MakeCardDataUnknown() {
    // The cooldown too: left as it was, it would show the previously selected unit's.
    for (const auto* label : {&_nameText, &_levelText, &_spawnCooldownText, &_currentDamageText, &_upgradeDamageText,
                              &_currentHealthText, &_upgradeHealthText})
        SetText(*label, kUnknown);
    // A slider cannot show a text, so the unknown stats are set to 0.
    SetSlider(_healthpointsSlider, 0);
    SetSlider(_attackSlider, 0);
}

// The record's UnlockPrice is the base that the stats manager scales by level; without a manager
// the base itself is the price. TakeDataFromPrefs has set a locked card's level to 1, so the price
// is asked for at that level.
void UpgradePanel::CalculateUnlockPrice(const Data::CardDataSO& card) {
    const Managers::UnitStatsManager* stats = _unitStatsManager.Get();
    _calculatedUnlockPrice =
        stats ? stats->CalculateUnlockPrice(card.UnlockPrice, card.CardIdleLevel) : card.UnlockPrice;
    // The label is shortened for reading, while the affordability check and the spend use the
    // exact stored number.
    SetText(_unlockCharacterText, CorvalisExtensions::ToBigNumberString(_calculatedUnlockPrice));
}

void UpgradePanel::UpdateUpgradeStatsUI(Card::IdleCard& card) {
    if (const Data::CardDataSO* record = card.GetCardDataSO()) CalculateUpgradeStats(*record);
}

// Runs on selection and again after each purchase, since a new level changes every value here. The
// button check stays last because it needs the price stored by CalculateUpgradePrice; the steps
// between do not depend on each other.
void UpgradePanel::CalculateUpgradeStats(const Data::CardDataSO& card) {
    UpdateCardData(card);
    CalculateUpgradePrice(card);
    CalculateSpawnCooldown(card);
    CalculateHitPoints(card);
    CalculateDamage(card);
    ValidToUpgradeUnit();
}

void UpgradePanel::UpdateCardData(const Data::CardDataSO& card) {
    SetText(_nameText, card.CardName);
    SetText(_levelText, std::to_string(card.CardIdleLevel));
}

// The price of the next level is asked for with the level the card has now: at level 3 the manager
// is given 3, and after the purchase the refresh gives it 4. Without a manager the base price
// stands.
void UpgradePanel::CalculateUpgradePrice(const Data::CardDataSO& card) {
    const Managers::UnitStatsManager* stats = _unitStatsManager.Get();
    _calculatedUpgradePrice =
        stats ? stats->CalculateIdlePrice(card.UpgradePrice, card.CardIdleLevel) : card.UpgradePrice;
    SetText(_upgradeButtonText, CorvalisExtensions::ToBigNumberString(_calculatedUpgradePrice));
}

// Unlike hit points and damage, the cooldown is shown for the current level only, with no preview
// of the next. It falls back to the record's base value when there is no stats manager.
void UpgradePanel::CalculateSpawnCooldown(const Data::CardDataSO& card) {
    const Managers::UnitStatsManager* stats = _unitStatsManager.Get();
    _calculatedSpawnCooldown =
        stats ? stats->CalculateSpawnCooldown(card.SpawnCooldown, card.CardIdleLevel) : card.SpawnCooldown;
    SetText(_spawnCooldownText, CorvalisExtensions::AddSuffixString(_calculatedSpawnCooldown));
}

namespace {
// A stat now (on its slider and label) and at the next level (label).
void ShowNowAndNext(double now, double next, const Engine::Ref<Engine::Slider>& slider,
                    const Engine::Ref<Engine::Text>& nowLabel, const Engine::Ref<Engine::Text>& nextLabel) {
    SetSlider(slider, now);
    SetText(nowLabel, CorvalisExtensions::ToOneDecimalString(now));
    SetText(nextLabel, CorvalisExtensions::ToOneDecimalString(next));
}
}  // namespace

// Scales the first placeable's base value twice: at level 3, the slider and the current label get
// the result for 3 and the upgrade label the result for 4. The preview only passes a higher level,
// so the record is not changed. Both the manager and a placeable are needed, as there is no
// fallback to the base value here.
void UpgradePanel::CalculateHitPoints(const Data::CardDataSO& card) {
    const Managers::UnitStatsManager* stats = _unitStatsManager.Get();
    const Data::PlaceableDataSO* placeable = FirstPlaceable(card);
    if (!stats || !placeable) return;
    _calculatedHitpoints = stats->CalculateHitpoints(placeable->hitPoints, card.CardIdleLevel);
    ShowNowAndNext(_calculatedHitpoints, stats->CalculateHitpoints(placeable->hitPoints, card.CardIdleLevel + 1),
                   _healthpointsSlider, _currentHealthText, _upgradeHealthText);
}

// Works as CalculateHitPoints does, from damagePerAttack; only the value for the current level is
// kept in the member.
void UpgradePanel::CalculateDamage(const Data::CardDataSO& card) {
    const Managers::UnitStatsManager* stats = _unitStatsManager.Get();
    const Data::PlaceableDataSO* placeable = FirstPlaceable(card);
    if (!stats || !placeable) return;
    _calculatedDamage = stats->CalculateDamage(placeable->damagePerAttack, card.CardIdleLevel);
    ShowNowAndNext(_calculatedDamage, stats->CalculateDamage(placeable->damagePerAttack, card.CardIdleLevel + 1),
                   _attackSlider, _currentDamageText, _upgradeDamageText);
}

// Called on every balance change and after each new upgrade price. An exact match is enough: at a
// price of 500, 500 gems enable the button and 499 do not. Without a wallet it stays disabled.
void UpgradePanel::ValidToUpgradeUnit() {
    const Managers::PlayerStatsManager* wallet = _playerStatsManager.Get();
    SetInteractable(_upgradeButton, wallet && wallet->Gems() >= _calculatedUpgradePrice);
}

// Balance changes call this even while the unlock button is hidden, and it then compares with the
// last unlock price worked out. That does no harm, because selecting a locked card stores the new
// price and checks again in the same call.
void UpgradePanel::ValidToUnlockUnit() {
    const Managers::PlayerStatsManager* wallet = _playerStatsManager.Get();
    SetInteractable(_unlockButton, wallet && wallet->Gems() >= _calculatedUnlockPrice);
}

// Null means either that the id has no entry or that its model no longer exists, so callers need
// only one check.
Engine::SceneObject* UpgradePanel::SpawnedUnit(int cardID) const {
    const auto found = _spawnedUnits.find(cardID);
    return found == _spawnedUnits.end() ? nullptr : found->second.Get();
}

// ---- purchases -----------------------------------------------------------------------------------

void UpgradePanel::PlayPurchaseEffect() {
    if (Controllers::ParticleController* effect = _waveVFX.Get()) effect->PlayVFX();
}

void UpgradePanel::OnUpgradeRefused() {
    if (Engine::Button* b = _upgradeButton.Get()) RefusedFeedback::Play(*b->gameObject(), true);
}

void UpgradePanel::OnUnlockRefused() {
    if (Engine::Button* b = _unlockButton.Get()) RefusedFeedback::Play(*b->gameObject(), true);
}

// The selected card is found by its focus, since the panel keeps no separate pointer to it;
// references to cards that are gone are skipped on the way.
void UpgradePanel::OnUpgradeClick() {
    Managers::PlayerStatsManager* wallet = _playerStatsManager.Get();
    if (!wallet) return;
    for (const auto& ref : _idleCards) {
        Card::IdleCard* card = ref.Get();
        // A locked card has no idle level to sell (its button is hidden; a click from code must not charge).
        if (!card || !card->IsFocused() || !card->IsUnlocked()) continue;
        // The spend is what decides, not the button's state, because this method is public and can
        // be called without a press. When it fails, the card, its level and the counters stay
        // untouched.
        if (!wallet->SpendGems(_calculatedUpgradePrice)) continue;
        PlayPurchaseEffect();
        // The level must rise before the refresh, which works out the next price from it and
        // checks the button again. With 100 gems and a price of 60, 40 are left; if the next level
        // costs 70, the button is disabled at once.
        card->UpgradeCardIdleLevel();
        UpdateUpgradeStatsUI(*card);
        ++ApplicationCore::RunStats::Get().idleLevelsBought;
        // Read after the upgrade, so the event carries the level just bought: going from 3 to 4
        // reports 4.
        Managers::BrightkeepEvents::OnUpgradeIdleCard(card->GetCardDataSO()->CardIdleLevel);
        // One press buys one level. The stored price is already that of the next level here, so
        // going on could charge another focused card with a price that is not its own.
        break;
    }
}

void UpgradePanel::OnUnlockClick() {
    Managers::PlayerStatsManager* wallet = _playerStatsManager.Get();
    if (!wallet) return;
    for (const auto& ref : _idleCards) {
        Card::IdleCard* card = ref.Get();
        // An unlocked card is never sold again.
        if (!card || !card->IsFocused() || card->IsUnlocked()) continue;
        // As with upgrades, a refused spend leaves the card locked and the panel as it was.
        if (!wallet->SpendGems(_calculatedUnlockPrice)) continue;
        PlayPurchaseEffect();
        SetShown(_unlockButton, false);
        SetShown(_upgradeButton, true);
        // Must come before ShowSpecificObject, which asks IsUnlocked: a card still locked would
        // take the locked path again, with its model hidden and its stats masked.
        card->Unlock();
        card->UnlockGUI();
        ShowSpecificObject(card->GetCardDataSO()->CardID);
        UpdateUpgradeStatsUI(*card);
        // Outside a battle there is no hand to unlock; the stored unlock is what lasts.
        if (Managers::CardManager* hand = _cardManager.Get()) hand->UnlockCard(card);
        ++ApplicationCore::RunStats::Get().unlocksBought;
        // Raised last, so listeners find the gems spent, the card unlocked and the panel already
        // showing it.
        OnUnlockCard.Invoke(card->GetCardDataSO());
    }
}

// ---- clean-up ------------------------------------------------------------------------------------

void UpgradePanel::OnDestroy() {
    // The cards and the wallet are separate objects that hold callbacks to this panel. These have
    // to be taken off here, or a later click or balance change would call a panel that no longer
    // exists.
    for (const auto& ref : _idleCards)
        if (Card::IdleCard* card = ref.Get())
            card->OnCardClickInt.RemoveListener<&UpgradePanel::ShowSpecificObject>(this);
    for (const auto* button : {&_unlockButton, &_upgradeButton})
        if (Engine::Button* b = button->Get()) {
            // Clears every listener on the button, not just the panel's own, so other code
            // listening to these buttons stops hearing them when the panel goes.
            b->onClick.RemoveAllListeners();
            b->onRefusedClick.RemoveAllListeners();
        }
    if (Managers::PlayerStatsManager* wallet = _playerStatsManager.Get()) {
        wallet->OnGemsChange.RemoveListener<&UpgradePanel::ValidToUnlockUnit>(this);
        wallet->OnGemsChange.RemoveListener<&UpgradePanel::ValidToUpgradeUnit>(this);
    }
    // The models hang under the spawner, not under the panel, so they would not go away with the
    // panel by themselves.
    DestroyAllUnits();
}

void UpgradePanel::DestroyAllUnits() {
    Engine::World& world = Engine::World::Current();
    for (const auto& [id, model] : _spawnedUnits)
        if (Engine::SceneObject* m = model.Get()) world.Destroy(m);
    // Emptied at once, though the objects last until the end of the frame, so that SpawnedUnit no
    // longer hands out a model about to go.
    _spawnedUnits.clear();
}

// Only the authored members are registered; the managers, clones and calculated values are filled
// in at run time. The names match the members, and the set-up errors above quote the same names.
void UpgradePanel::RegisterFields(Engine::TypeBuilder<UpgradePanel>& t) {
    t.Field("_upgradeButton", &UpgradePanel::_upgradeButton)
        .Field("_upgradeButtonText", &UpgradePanel::_upgradeButtonText)
        .Field("_unlockButton", &UpgradePanel::_unlockButton)
        .Field("_unlockCharacterText", &UpgradePanel::_unlockCharacterText)
        .Field("_nameText", &UpgradePanel::_nameText)
        .Field("_levelText", &UpgradePanel::_levelText)
        .Field("_spawnCooldownText", &UpgradePanel::_spawnCooldownText)
        .Field("_currentHealthText", &UpgradePanel::_currentHealthText)
        .Field("_upgradeHealthText", &UpgradePanel::_upgradeHealthText)
        .Field("_currentDamageText", &UpgradePanel::_currentDamageText)
        .Field("_upgradeDamageText", &UpgradePanel::_upgradeDamageText)
        .Field("_healthpointsSlider", &UpgradePanel::_healthpointsSlider)
        .Field("_attackSlider", &UpgradePanel::_attackSlider)
        .Field("_characterList", &UpgradePanel::_characterList)
        .Field("_idleCardPrefab", &UpgradePanel::_idleCardPrefab)
        .Field("_kingList", &UpgradePanel::_kingList)
        .Field("_canvas3DObjectSpawner", &UpgradePanel::_canvas3DObjectSpawner);
}

BK_REGISTER_TYPE(UpgradePanel, "UpgradePanel") { UpgradePanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::Upgrade
