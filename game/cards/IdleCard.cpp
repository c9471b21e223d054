/*
 * Covers two widgets built on the base card: one shows and raises a record's idle level, the other
 * shows a bare picture. For the first, Init must run before an upgrade, because the upgrade works
 * on the bound record.
 */
#include "game/cards/IdleCard.h"

#include <string>

#include "engine/ui/Image.h"
#include "game/data/CardDataSO.h"
#include "game/managers/progression/UnitStatsManager.h"

namespace Corvalis::Scripts::Card {

void IdleCard::Init(Data::CardDataSO* dataSO) {
    BaseCard::Init(dataSO);
    if (!dataSO) return;
    if (const Managers::UnitStatsManager* stats = unitStatsManager.Get())
        dataSO->CardIdleLevel = stats->GetIdleLevel(dataSO->CardID);
    SetLevelText(std::to_string(dataSO->CardIdleLevel));
}

void IdleCard::UpgradeCardIdleLevel() {
    if (!CardDataSO) return;
    // The record and label change even without a stats manager; only the save is then skipped.
    CardDataSO->CardIdleLevel += 1;
    SetLevelText(std::to_string(CardDataSO->CardIdleLevel));
    if (Managers::UnitStatsManager* stats = unitStatsManager.Get())
        stats->SetIdleLevel(CardDataSO->CardID, CardDataSO->CardIdleLevel);
}

// Leaves CardDataSO null, so clicks on this card raise OnCardClick alone.
void PlayerUnitCard::TempInit(const std::string& sprite) {
    if (Engine::Image* image = mainImage.Get()) image->sprite = sprite;
    UnlockGUI();
}

BK_REGISTER_TYPE(IdleCard, "IdleCard") { IdleCard::RegisterFields(t); }
BK_REGISTER_TYPE(PlayerUnitCard, "PlayerUnitCard") { PlayerUnitCard::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Card
