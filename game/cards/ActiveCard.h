// ActiveCard: a card of the battle hand.
//
// It shows the card's active level (the level of the warriors a tap places),
// the gold price of the next level in the short K/M/B form, and a cooldown
// fill that runs down while the card's idle timer waits (the battle screen
// restarts it at each new wait). A click on an unlocked hand card buys the
// next active level with gold: the card flashes, the level and the price move
// on, the level is saved and OnUpgrade announces it. Without enough gold the
// click buys nothing; the card wiggles and the refused sound plays, so the
// player sees the tap was heard. A locked card shows where it is unlocked
// ("Unlock in Upgrade", gems on the upgrade screen) in place of a gold price
// it could never be bought at, and a tap on it wiggles it the same way.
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

    // The price label of a locked card.
    static constexpr const char* kLockedPriceText = "Unlock in Upgrade";

    // The unlocked look, with the gold price back on the label.
    void UnlockGUI() override;

    static void RegisterFields(Engine::TypeBuilder<ActiveCard>& t);

private:
    // A click while locked: nothing changes in the battle, the card says it heard.
    void OnClickWhileLocked();

    Engine::Ref<Engine::Text> _upgradePriceText;  // authored
    Engine::Ref<Engine::SceneObject> _priceIcon;  // authored, optional: the coin beside the price; hidden while locked
    Engine::Tween _cooldownTween;                 // the running fill, or an ended handle
};

}  // namespace Corvalis::Scripts::UI
