/*
 * Translates gameplay moments into a status and one or two identifiers, and hands them straight to
 * the analytics service. Nothing is remembered between calls, so a repeated call sends a repeated
 * event, and the order of waves or tutorial steps is whatever the callers produce.
 */
#include "game/analytics/BrightkeepEvents.h"

#include <string>

#include "game/analytics/AnalyticsService.h"

namespace Corvalis::Scripts::Managers {

namespace {
using Analytics::AnalyticsService;
using Status = Analytics::ProgressionStatus;

// Numbered("Wave", 12) gives "Wave12". The value is neither padded nor range-checked, so -1 would
// give "Wave-1". The returned temporary lives until the send call ends, long enough for the
// service to copy it.
std::string Numbered(const char* prefix, int value) { return prefix + std::to_string(value); }
}  // namespace

void BrightkeepEvents::OnNextWave(int waveCount) {
    AnalyticsService::SendProgressionEvent(Status::Start, Numbered("Wave", waveCount));
}
void BrightkeepEvents::OnWaveComplete(int waveCount) {
    AnalyticsService::SendProgressionEvent(Status::Complete, Numbered("Wave", waveCount));
}
// Here the wave is the second identifier: dying in wave 7 sends fail / "PlayerDeath" / "Wave7", so
// deaths group under one name.
void BrightkeepEvents::OnPlayerDeath(int waveCount) {
    AnalyticsService::SendProgressionEvent(Status::Fail, "PlayerDeath", Numbered("Wave", waveCount));
}
// The level is sent as passed, with nothing added: 5 gives "CurrentIdleCardLevel5".
void BrightkeepEvents::OnUpgradeIdleCard(int currentLevel) {
    AnalyticsService::SendProgressionEvent(Status::Start, "UpgradeIdleCard",
                                       Numbered("CurrentIdleCardLevel", currentLevel));
}
void BrightkeepEvents::OnUpgradeActiveCard(int currentLevel) {
    AnalyticsService::SendProgressionEvent(Status::Start, "UpgradeActiveCard",
                                       Numbered("CurrentActiveCardLevel", currentLevel));
}
void BrightkeepEvents::OnTapTutorial() {
    AnalyticsService::SendProgressionEvent(Status::Complete, "Tutorial", "Tutorial_1_Tap");
}
void BrightkeepEvents::OnMergeTutorial() {
    AnalyticsService::SendProgressionEvent(Status::Complete, "Tutorial", "Tutorial_2_Merge");
}
void BrightkeepEvents::OnActiveCardTutorial() {
    AnalyticsService::SendProgressionEvent(Status::Complete, "Tutorial", "Tutorial_3_ActiveCard");
}
void BrightkeepEvents::OnUpgradePanelTutorial() {
    AnalyticsService::SendProgressionEvent(Status::Complete, "Tutorial", "Tutorial_4_UpgradePanel");
}
void BrightkeepEvents::OnTutorialPassed() {
    AnalyticsService::SendProgressionEvent(Status::Complete, "Tutorial", "Tutorial_5_Passed");
}

}  // namespace Corvalis::Scripts::Managers
