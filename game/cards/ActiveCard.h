// ActiveCard: a card of the battle hand.
//
// It shows the card's active level (the level of the warriors a tap places),
// the gold price of the next level in the short K/M/B form, and a cooldown
// fill that runs down while the card's idle timer waits (the battle screen
// restarts it at each new wait). A click on an unlocked hand card buys the
// next active level with gold: the card flashes, the level and the price move
// on, the level is saved and OnUpgrade announces it. Without enough gold the
// click changes nothing.
#pragma once

#include "engine/tween/Tween.h"
#include "game/cards/BaseCard.h"

namespace Corvalis::Scripts::UI {

class ActiveCard final : public Engine::Behaviour<ActiveCard, Base::BaseCard> {
public:
    Utils::CustomAction<const Data::CardDataSO*> OnUpgrade;  // an active level was bought

    // Binds the record, reads its saved active level, shows level and price, starts the fill.
    void Init(Data::CardDataSO* dataSO) override;
    // Shows the gold price of the record's next active level.
    void UpdatePrice(const Data::CardDataSO* dataSo);
    // Fills the cooldown picture and empties it linearly over `cooldown` seconds.
    void StartCooldownTimer(float cooldown);
    // Buys the next active level with gold (the card's own click while unlocked).
    void UpgradeCardActiveLevel();

    [[nodiscard]] const Engine::Tween& CooldownTween() const noexcept { return _cooldownTween; }

    static void RegisterFields(Engine::TypeBuilder<ActiveCard>& t);

private:
    Engine::Ref<Engine::Text> _upgradePriceText;  // authored
    Engine::Tween _cooldownTween;                 // the running fill, or an ended handle
};

}  // namespace Corvalis::Scripts::UI
