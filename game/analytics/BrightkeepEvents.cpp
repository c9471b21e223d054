#include "game/analytics/BrightkeepEvents.h"

#include <string>

#include "game/analytics/GameAnalytics.h"

namespace Corvalis::Scripts::Managers {

namespace {
using Analytics::GameAnalytics;
using Status = Analytics::ProgressionStatus;

std::string Numbered(const char* prefix, int value) { return prefix + std::to_string(value); }
}  // namespace

void BrightkeepEvents::OnNextWave(int waveCount) {
    GameAnalytics::AddProgressionEvent(Status::Start, Numbered("Wave", waveCount));
}
void BrightkeepEvents::OnWaveComplete(int waveCount) {
    GameAnalytics::AddProgressionEvent(Status::Complete, Numbered("Wave", waveCount));
}
void BrightkeepEvents::OnPlayerDeath(int waveCount) {
    GameAnalytics::AddProgressionEvent(Status::Fail, "PlayerDeath", Numbered("Wave", waveCount));
}
void BrightkeepEvents::OnUpgradeIdleCard(int currentLevel) {
    GameAnalytics::AddProgressionEvent(Status::Start, "UpgradeIdleCard",
                                       Numbered("CurrentIdleCardLevel", currentLevel));
}
void BrightkeepEvents::OnUpgradeActiveCard(int currentLevel) {
    GameAnalytics::AddProgressionEvent(Status::Start, "UpgradeActiveCard",
                                       Numbered("CurrentActiveCardLevel", currentLevel));
}
void BrightkeepEvents::OnTapTutorial() {
    GameAnalytics::AddProgressionEvent(Status::Complete, "Tutorial", "Tutorial_1_Tap");
}
void BrightkeepEvents::OnMergeTutorial() {
    GameAnalytics::AddProgressionEvent(Status::Complete, "Tutorial", "Tutorial_2_Merge");
}
void BrightkeepEvents::OnActiveCardTutorial() {
    GameAnalytics::AddProgressionEvent(Status::Complete, "Tutorial", "Tutorial_3_ActiveCard");
}
void BrightkeepEvents::OnUpgradePanelTutorial() {
    GameAnalytics::AddProgressionEvent(Status::Complete, "Tutorial", "Tutorial_4_UpgradePanel");
}
void BrightkeepEvents::OnTutorialPassed() {
    GameAnalytics::AddProgressionEvent(Status::Complete, "Tutorial", "Tutorial_5_Passed");
}

}  // namespace Corvalis::Scripts::Managers
