// IdleCard: a card of the upgrade screen.
//
// It shows the card's idle level, the level of the warriors the card spawns
// by itself on its timer. The upgrade screen takes the gems and then calls
// UpgradeCardIdleLevel, which raises and saves the level.
#pragma once

#include "game/cards/BaseCard.h"

namespace Corvalis::Scripts::Card {

class IdleCard final : public Engine::Behaviour<IdleCard, Base::BaseCard> {
public:
    // Binds the record and reads its saved idle level.
    void Init(Data::CardDataSO* dataSO) override;
    // One idle level up, shown and saved; spends nothing.
    void UpgradeCardIdleLevel();

    static void RegisterFields(Engine::TypeBuilder<IdleCard>& t) { RegisterBaseFields(t); }
};

// A card picture without a record: the main menu's unit cards.
class PlayerUnitCard final : public Engine::Behaviour<PlayerUnitCard, Base::BaseCard> {
public:
    void Init(Data::CardDataSO*) override {}
    // Shows `sprite` with the unlocked look.
    void TempInit(const std::string& sprite);

    static void RegisterFields(Engine::TypeBuilder<PlayerUnitCard>& t) { RegisterBaseFields(t); }
};

}  // namespace Corvalis::Scripts::Card
