/*
 * Binds a hand card to its record and runs the gold purchase of active levels. Init must come
 * first, since the base binding takes the two managers that pricing and buying rely on. Binding
 * copies the level from the stats manager into the record, and the label and price are then
 * derived from the record. A purchase runs the other way, from the record back to the stats
 * manager and then out to listeners.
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

namespace Corvalis::Scripts::UI {

void ActiveCard::Init(Data::CardDataSO* dataSO) {
    BaseCard::Init(dataSO);
    if (!dataSO) return;
    // Must precede the label and price below, which read the level from the record; without a
    // stats manager the record keeps the level it had.
    if (const Managers::UnitStatsManager* stats = unitStatsManager.Get())
        dataSO->CardActiveLevel = stats->GetActiveLevel(dataSO->CardID);
    SetLevelText(std::to_string(dataSO->CardActiveLevel));
    UpdatePrice(dataSO);
    StartCooldownTimer(dataSO->SpawnCooldown);
}

void ActiveCard::UpdatePrice(const Data::CardDataSO* dataSo) {
    const Managers::UnitStatsManager* stats = unitStatsManager.Get();
    Engine::Text* label = _upgradePriceText.Get();
    if (!stats || !dataSo || !label) return;
    label->text = Utils::CorvalisExtensions::ToBigNumberString(
        stats->CalculateActivePrice(dataSo->UpgradePrice, dataSo->CardActiveLevel));
}

void ActiveCard::StartCooldownTimer(float cooldown) {
    Engine::Image* fill = mainImageCooldown.Get();
    if (!fill) return;
    // Ends the previous run before the refill, so a restart never leaves two tweens driving the
    // same fillAmount.
    _cooldownTween.Kill();
    fill->fillAmount = 1;
    _cooldownTween = Engine::Tweens::FillAmount(*fill, 0, cooldown).SetEase(Engine::Ease::Linear);
}

void ActiveCard::UpgradeCardActiveLevel() {
    Managers::PlayerStatsManager* wallet = playerStatsManager.Get();
    Managers::UnitStatsManager* stats = unitStatsManager.Get();
    if (!CardDataSO || !wallet || !stats) return;
    // Priced before the level rises: going from level 3 to 4 costs the level 3 price, the one on
    // the label.
    const int64_t price = stats->CalculateActivePrice(CardDataSO->UpgradePrice, CardDataSO->CardActiveLevel);
    if (!wallet->SpendGold(price)) return;  // not enough gold: nothing changes, no flash
    RapidFocus();
    CardDataSO->CardActiveLevel += 1;
    SetLevelText(std::to_string(CardDataSO->CardActiveLevel));
    stats->SetActiveLevel(CardDataSO->CardID, CardDataSO->CardActiveLevel);
    UpdatePrice(CardDataSO);
    // Listeners run once the record, label, saved level and price agree.
    OnUpgrade.Invoke(CardDataSO);
    Managers::BrightkeepEvents::OnUpgradeActiveCard(CardDataSO->CardActiveLevel);
}

void ActiveCard::RegisterFields(Engine::TypeBuilder<ActiveCard>& t) {
    RegisterBaseFields(t);
    t.Field("_upgradePriceText", &ActiveCard::_upgradePriceText);
}

BK_REGISTER_TYPE(ActiveCard, "ActiveCard") { ActiveCard::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
