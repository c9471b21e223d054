/*
 * Keeps two labels in step with the totals held by the stats manager. Init subscribes one writer
 * per currency and then runs both, because the events alone would leave the labels stale until the
 * next change. OnDestroy undoes the subscriptions.
 */
#include "game/ui/CurrencyPanel.h"

#include "engine/core/Fields.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/managers/progression/PlayerStatsManager.h"

namespace Corvalis::Scripts::UI::SharedPanels {

void CurrencyPanel::Init() {
    _playerStatsManager = Managers::PlayerStatsManager::Instance();
    if (Managers::PlayerStatsManager* stats = _playerStatsManager.Get()) {
        Attach<&CurrencyPanel::UpdateGoldText>(stats->OnGoldChange, this);
        Attach<&CurrencyPanel::UpdateGemsText>(stats->OnGemsChange, this);
    }
    UpdateGoldText();
    UpdateGemsText();
}

// The total is read from the manager, not passed in, so a call from Init and one from the event
// write the same text. Without a label or a manager, nothing is written.
void CurrencyPanel::UpdateGoldText() {
    const Managers::PlayerStatsManager* stats = _playerStatsManager.Get();
    if (Engine::Text* label = _goldText.Get(); label && stats)
        label->text = Utils::CorvalisExtensions::ToBigNumberString(stats->Gold());
}

void CurrencyPanel::UpdateGemsText() {
    const Managers::PlayerStatsManager* stats = _playerStatsManager.Get();
    if (Engine::Text* label = _gemText.Get(); label && stats)
        label->text = Utils::CorvalisExtensions::ToBigNumberString(stats->Gems());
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
        .Field("_leadershipText", &CurrencyPanel::_leadershipText);
}

BK_REGISTER_TYPE(CurrencyPanel, "CurrencyPanel") { CurrencyPanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::SharedPanels
