/*
 * Runs a card's level within a battle: it shows the level and price, sells upgrades for gold and
 * plays the cooldown fill. The level is held both in the card data and in the unit stats manager;
 * Init copies it from the manager, and an upgrade writes it to both. UpdatePrice redraws the price
 * after Init, an unlock or an upgrade.
 */
#include "game/cards/ActiveCard.h"

#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "game/analytics/BrightkeepEvents.h"
#include "game/data/CardDataSO.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/progression/UnitStatsManager.h"
#include "game/ui/feedback/RefusedFeedback.h"

namespace Corvalis::Scripts::UI {

void ActiveCard::Init(Data::CardDataSO* dataSO) {
    BaseCard::Init(dataSO);
    if (!dataSO) return;
    // Without a stats manager the level already in the card data stands and is shown.
    if (const Managers::UnitStatsManager* stats = unitStatsManager.Get())
        dataSO->CardActiveLevel = stats->GetActiveLevel(dataSO->CardID);
    SetLevelText(std::to_string(dataSO->CardActiveLevel));
    UpdatePrice(dataSO);
    StartCooldownTimer(dataSO->SpawnCooldown);
    // Init can run again on the same card; a second listener would play the refusal twice for one
    // click.
    if (!OnCardClick.Contains(Utils::CustomAction<>::Listener::Bind<&ActiveCard::OnClickWhileLocked>(this)))
        OnCardClick.AddListener<&ActiveCard::OnClickWhileLocked>(this);
}

void ActiveCard::UnlockGUI() {
    BaseCard::UnlockGUI();
    UpdatePrice(CardDataSO);
}

void ActiveCard::OnClickWhileLocked() {
    if (CardDataSO && !CardDataSO->Unlocked) RefusedFeedback::Play(*gameObject(), true);
}

void ActiveCard::UpdatePrice(const Data::CardDataSO* dataSo) {
    const Managers::UnitStatsManager* stats = unitStatsManager.Get();
    Engine::Text* label = _upgradePriceText.Get();
    if (!stats || !dataSo || !label) return;
    // Locked cards are unlocked with gems on the upgrade screen, never with gold here.
    if (Engine::SceneObject* coin = _priceIcon.Get()) coin->SetActiveFlag(dataSo->Unlocked);
    label->text = dataSo->Unlocked ? Utils::CorvalisExtensions::ToBigNumberString(stats->CalculateActivePrice(
                                         dataSo->UpgradePrice, dataSo->CardActiveLevel))
                                   : std::string(kLockedPriceText);
}

void ActiveCard::StartCooldownTimer(float cooldown) {
    Engine::Image* fill = mainImageCooldown.Get();
    if (!fill) return;
    // An earlier cooldown still running would go on writing the same fillAmount as the new one.
    _cooldownTween.Kill();
    fill->fillAmount = 1;
    // Runs evenly from full to empty: with a cooldown of 4 seconds the fill is at 0.5 after 2.
    _cooldownTween = Engine::Tweens::FillAmount(*fill, 0, cooldown).SetEase(Engine::Ease::Linear);
}

void ActiveCard::UpgradeCardActiveLevel() {
    Managers::PlayerStatsManager* wallet = playerStatsManager.Get();
    Managers::UnitStatsManager* stats = unitStatsManager.Get();
    // Checked before any gold is spent, so no payment is taken for a level that could not be
    // recorded.
    if (!CardDataSO || !wallet || !stats) return;
    const int64_t price = stats->CalculateActivePrice(CardDataSO->UpgradePrice, CardDataSO->CardActiveLevel);
    if (!wallet->SpendGold(price)) {
        RefusedFeedback::Play(*gameObject(), false);  // not enough gold: nothing changes, no flash; the wallet sounded
        return;
    }
    RapidFocus();
    // The price was worked out from the old level; what follows uses the new one. A card at level
    // 3 pays the price for 3, then shows level 4 and the price for 4.
    CardDataSO->CardActiveLevel += 1;
    SetLevelText(std::to_string(CardDataSO->CardActiveLevel));
    stats->SetActiveLevel(CardDataSO->CardID, CardDataSO->CardActiveLevel);
    UpdatePrice(CardDataSO);
    // Called after both copies of the level are written, so listeners read the new level from
    // either.
    OnUpgrade.Invoke(CardDataSO);
    Managers::BrightkeepEvents::OnUpgradeActiveCard(CardDataSO->CardActiveLevel);
}

void ActiveCard::RegisterFields(Engine::TypeBuilder<ActiveCard>& t) {
    RegisterBaseFields(t);
    t.Field("_upgradePriceText", &ActiveCard::_upgradePriceText).Field("_priceIcon", &ActiveCard::_priceIcon);
}

BK_REGISTER_TYPE(ActiveCard, "ActiveCard") { ActiveCard::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
