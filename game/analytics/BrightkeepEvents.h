// BrightkeepEvents: the progression events the game reports, one call each.
//
// Gameplay code calls these at fixed moments (a wave started, won or lost, a
// card level bought, a tutorial step done); each sends one progression
// event with its status and identifiers through the analytics layer, at
// once, in call order. "{0}" in an identifier is the argument in plain
// decimal: OnNextWave(3) sends start / "Wave3". No state. Main thread only.
#pragma once

namespace Corvalis::Scripts::Managers {

class BrightkeepEvents {
public:
    static void OnNextWave(int waveCount);              // start    Wave{0}
    static void OnWaveComplete(int waveCount);          // complete Wave{0}
    static void OnPlayerDeath(int waveCount);           // fail     PlayerDeath / Wave{0}
    static void OnUpgradeIdleCard(int currentLevel);    // start    UpgradeIdleCard / CurrentIdleCardLevel{0}
    static void OnUpgradeActiveCard(int currentLevel);  // start    UpgradeActiveCard / CurrentActiveCardLevel{0}
    static void OnTapTutorial();                        // complete Tutorial / Tutorial_1_Tap
    static void OnMergeTutorial();                      // complete Tutorial / Tutorial_2_Merge
    static void OnActiveCardTutorial();                 // complete Tutorial / Tutorial_3_ActiveCard
    static void OnUpgradePanelTutorial();               // complete Tutorial / Tutorial_4_UpgradePanel
    static void OnTutorialPassed();                     // complete Tutorial / Tutorial_5_Passed
};

}  // namespace Corvalis::Scripts::Managers
