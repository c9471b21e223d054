/*
 * Sells a fixed amount of one currency for a price in the other. The balances live in
 * PlayerStatsManager, whose gold and gem change events drive Refresh, and that enables the buy
 * button only while the price is covered. A click runs Buy, which spends first and adds only if
 * the spend succeeded; a refused click only plays feedback. The listeners added at start are
 * removed on destroy.
 */
#include "game/ui/mainmenu/StoreOffer.h"

#include <string>

#include "engine/core/Fields.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/ui/feedback/RefusedFeedback.h"

namespace Corvalis::Scripts::UI::MainMenuPanels {

namespace {
std::string Amount(int64_t n, StoreCurrency c) {
    return Utils::CorvalisExtensions::ToBigNumberString(n) + (c == StoreCurrency::Gold ? " gold" : " gems");
}
// The price's currency is not stored but derived from the pack's, so the label, the affordability
// check and the purchase must all agree on this swap.
StoreCurrency Other(StoreCurrency c) { return c == StoreCurrency::Gold ? StoreCurrency::Gems : StoreCurrency::Gold; }
}  // namespace

void StoreOffer::OnStart() {
    // Without a manager the offer still writes its labels, but Refresh leaves the button as it was
    // and Buy returns false.
    _stats = Managers::PlayerStatsManager::Instance();
    if (Engine::Text* t = _amountText.Get()) t->text = Amount(_amount, _currency);
    if (Engine::Text* t = _priceText.Get()) t->text = Amount(_price, Other(_currency));
    if (Engine::Button* b = _buyButton.Get()) {
        b->onClick.RemoveListener<&StoreOffer::OnBuyClick>(this);
        b->onClick.AddListener<&StoreOffer::OnBuyClick>(this);
        b->onRefusedClick.RemoveListener<&StoreOffer::OnRefusedClick>(this);
        b->onRefusedClick.AddListener<&StoreOffer::OnRefusedClick>(this);
    }
    if (Managers::PlayerStatsManager* stats = _stats.Get()) {
        stats->OnGoldChange.RemoveListener<&StoreOffer::Refresh>(this);
        stats->OnGoldChange.AddListener<&StoreOffer::Refresh>(this);
        stats->OnGemsChange.RemoveListener<&StoreOffer::Refresh>(this);
        stats->OnGemsChange.AddListener<&StoreOffer::Refresh>(this);
    }
    // The events report later changes only, so the button's first state has to be set by hand.
    Refresh();
}

void StoreOffer::OnDestroy() {
    if (Engine::Button* b = _buyButton.Get()) {
        b->onClick.RemoveListener<&StoreOffer::OnBuyClick>(this);
        b->onRefusedClick.RemoveListener<&StoreOffer::OnRefusedClick>(this);
    }
    // A listener left behind would have the manager call into a destroyed offer. The references
    // are read again because either object may already be gone.
    if (Managers::PlayerStatsManager* stats = _stats.Get()) {
        stats->OnGoldChange.RemoveListener<&StoreOffer::Refresh>(this);
        stats->OnGemsChange.RemoveListener<&StoreOffer::Refresh>(this);
    }
}

void StoreOffer::OnRefusedClick() {
    if (Engine::Button* b = _buyButton.Get()) RefusedFeedback::Play(*b->gameObject(), true);
}

void StoreOffer::Refresh() {
    const Managers::PlayerStatsManager* stats = _stats.Get();
    Engine::Button* b = _buyButton.Get();
    if (!stats || !b) return;
    // Compares the balance being paid from, not the one being bought. Holding exactly the price is
    // enough: at a price of 5000, 5000 enables the button and 4999 does not.
    b->interactable = (_currency == StoreCurrency::Gems ? stats->Gold() : stats->Gems()) >= _price;
}

// Does not rely on the button's state: the result of the spend decides, so a direct call without
// the funds adds nothing.
bool StoreOffer::Buy() {
    Managers::PlayerStatsManager* stats = _stats.Get();
    if (!stats) return false;
    if (_currency == StoreCurrency::Gems) {
        if (!stats->SpendGold(_price)) return false;
        stats->AddGems(_amount);
    } else {
        if (!stats->SpendGems(_price)) return false;
        stats->AddGold(_amount);
    }
    return true;
}

void StoreOffer::RegisterFields(Engine::TypeBuilder<StoreOffer>& t) {
    // With a price of 0 an empty balance would be enough, which the lower bound of 1 excludes. The
    // upper bound of 1e15 is below 2^53, so whole numbers in the range stay exact even as doubles.
    t.Field("_currency", &StoreOffer::_currency)
        .Field("_amount", &StoreOffer::_amount, Engine::Range{1, 1e15})
        .Field("_price", &StoreOffer::_price, Engine::Range{1, 1e15})
        .Field("_amountText", &StoreOffer::_amountText)
        .Field("_priceText", &StoreOffer::_priceText)
        .Field("_buyButton", &StoreOffer::_buyButton);
}

BK_REGISTER_TYPE(StoreOffer, "StoreOffer") {
    Engine::RegisterEnumNames<StoreCurrency>({{"Gold", StoreCurrency::Gold}, {"Gems", StoreCurrency::Gems}});
    StoreOffer::RegisterFields(t);
}

}  // namespace Corvalis::Scripts::UI::MainMenuPanels
