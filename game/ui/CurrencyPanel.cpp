#include "game/ui/CurrencyPanel.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/ui/UIRect.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/managers/progression/PlayerStatsManager.h"

namespace Corvalis::Scripts::UI::SharedPanels {

namespace {
constexpr float kIconGap = 10.0f;      // canvas units between an icon and its number
constexpr float kPlatePadding = 22.0f; // canvas units of plate left and right of the icon and number
}

void CurrencyPanel::Init() {
    _playerStatsManager = Managers::PlayerStatsManager::Instance();
    if (Managers::PlayerStatsManager* stats = _playerStatsManager.Get()) {
        Attach<&CurrencyPanel::UpdateGoldText>(stats->OnGoldChange, this);
        Attach<&CurrencyPanel::UpdateGemsText>(stats->OnGemsChange, this);
    }
    UpdateGoldText();
    UpdateGemsText();
}

void CurrencyPanel::UpdateGoldText() {
    if (const Managers::PlayerStatsManager* stats = _playerStatsManager.Get()) Follow(_gold, stats->Gold());
    Write(_gold, GoldDisplay());
}

void CurrencyPanel::UpdateGemsText() {
    if (const Managers::PlayerStatsManager* stats = _playerStatsManager.Get()) Follow(_gems, stats->Gems());
    Write(_gems, GemsDisplay());
}

void CurrencyPanel::Follow(Counter& c, int64_t balance) {
    // A spend (below the balance last followed) lands at once, even mid-count.
    if (!c.known || balance <= c.to || _countSeconds <= 0) {
        c = Counter{balance, balance, balance, 0, false, true};
        return;
    }
    c.from = c.shown;
    c.to = balance;
    c.elapsed = 0;
    c.counting = true;
}

void CurrencyPanel::Update() {
    const float dt = Engine::Time::unscaledFrameDelta();
    Step(_gold, dt, GoldDisplay());
    Step(_gems, dt, GemsDisplay());
}

void CurrencyPanel::Step(Counter& c, float dt, const Display& d) {
    if (!c.counting) return;
    c.elapsed += dt;
    const float t = std::min(c.elapsed / _countSeconds, 1.0f);
    const float eased = 1 - (1 - t) * (1 - t);  // fast at first, settling on the balance
    const int64_t shown = t >= 1 ? c.to : c.from + int64_t(std::floor(double(c.to - c.from) * double(eased)));
    c.counting = t < 1;
    if (shown == c.shown) return;
    c.shown = shown;
    Write(c, d);
}

void CurrencyPanel::Write(const Counter& c, const Display& d) {
    Engine::Text* label = d.label;
    if (!label) return;
    label->text = Utils::CorvalisExtensions::ToBigNumberString(c.shown);
    const float number = label->preferredWidth();
    // The number is centred in its label; the icon sits just left of it.
    const float iconPart = d.icon ? d.icon->sizeOffset.x + kIconGap : 0;
    if (d.icon) d.icon->anchorOffset.x = -(number * 0.5f + kIconGap + d.icon->sizeOffset.x * 0.5f);
    // The plate round both: as wide as they are with its padding, its middle halfway along the icon's share.
    const Engine::UIRect* own = label->gameObject()->Get<Engine::UIRect>();
    if (d.plate && own) {
        d.plate->sizeOffset.x = number + iconPart + 2 * kPlatePadding;
        d.plate->anchorOffset.x = own->anchorOffset.x - iconPart * 0.5f;
    }
}

// Works from the reference Init stored, so a panel that was never shown has nothing to remove.
void CurrencyPanel::OnDestroy() {
    if (Managers::PlayerStatsManager* stats = _playerStatsManager.Get()) {
        stats->OnGoldChange.RemoveListener<&CurrencyPanel::UpdateGoldText>(this);
        stats->OnGemsChange.RemoveListener<&CurrencyPanel::UpdateGemsText>(this);
    }
}

void CurrencyPanel::RegisterFields(Engine::TypeBuilder<CurrencyPanel>& t) {
    t.Field("_goldText", &CurrencyPanel::_goldText)
        .Field("_gemText", &CurrencyPanel::_gemText)
        .Field("_leadershipText", &CurrencyPanel::_leadershipText)
        .Field("_goldIcon", &CurrencyPanel::_goldIcon)
        .Field("_gemIcon", &CurrencyPanel::_gemIcon)
        .Field("_goldPlate", &CurrencyPanel::_goldPlate)
        .Field("_gemPlate", &CurrencyPanel::_gemPlate)
        .Field("_countSeconds", &CurrencyPanel::_countSeconds, Engine::Range{0, 10}, "seconds");
}

BK_REGISTER_TYPE(CurrencyPanel, "CurrencyPanel") { CurrencyPanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::SharedPanels
