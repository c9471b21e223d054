// StoreOffer: one pack of the store, bought with the other currency.
//
// The store trades the game's two currencies: gem packs cost gold and gold
// packs cost gems (this build sells nothing for money). The pack's two labels
// are written from its fields, so what it says is what it does: the amount
// ("50 gems") and, on its buy button, the price ("5.00K gold"). The button is
// interactable while the player holds the price; a press spends the price and
// adds the amount. A press without the price wiggles the button and sounds
// refused, as every refused purchase does.
#pragma once

#include <cstdint>

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts::UI::MainMenuPanels {

enum class StoreCurrency { Gold = 0, Gems = 1 };

class StoreOffer final : public Engine::Behaviour<StoreOffer> {
public:
    // Spends the price and adds the amount; false (and nothing changes) without the price in hand.
    bool Buy();
    [[nodiscard]] int64_t amount() const noexcept { return _amount; }
    [[nodiscard]] int64_t price() const noexcept { return _price; }
    [[nodiscard]] StoreCurrency currency() const noexcept { return _currency; }

    static void RegisterFields(Engine::TypeBuilder<StoreOffer>& t);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void OnBuyClick() { Buy(); }
    void OnRefusedClick();
    void Refresh();

    // ---- authored ----
    StoreCurrency _currency = StoreCurrency::Gems;  // what the pack holds; its price is in the other currency
    int64_t _amount = 1;                            // how much of it, >= 1
    int64_t _price = 1;                             // the price in the other currency, >= 1
    Engine::Ref<Engine::Text> _amountText;          // authored: "{amount} gems"
    Engine::Ref<Engine::Text> _priceText;           // authored: "{price} gold", on the button
    Engine::Ref<Engine::Button> _buyButton;         // authored

    Engine::Ref<Managers::PlayerStatsManager> _stats;  // taken at start
};

}  // namespace Corvalis::Scripts::UI::MainMenuPanels
