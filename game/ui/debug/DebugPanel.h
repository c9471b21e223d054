// DebugPanel: the tuning screen of a running battle.
//
// Three steppers change the match's settings while it runs: the number of
// waves (saved as "MaxWave"), the wave increment and the interval of the
// merge tick that paces the opponent's merges. The match reads each at its
// next use, the merge tick every frame; only the number of waves is saved.
// A fourth stepper switches the scene's map variants: exactly one is active,
// stepping right past the last wraps to the first, stepping left from the
// first stays there. The buttons restart the scene, close the panel (back to
// the battle canvas) and load one of the three castle battles.
//
// The number of waves never goes below 5, and while the tutorial is not
// passed its limit is the tutorial's own: the arrows change the running
// match but store nothing, so a tester cannot leave a corrupt "MaxWave".
//
// Map variants are objects of the battle scene, while the panel sits in the
// screens template every battle shares; so unless `_mapVariants` is authored
// the panel takes the children of the scene's root object "MapVariants", in
// order. A switch rebuilds the navigation surface, since variants carry the
// scenery that paths go round.
//
// Everything is wired once, when the panel is first activated (it lives on
// the debug canvas, which opens on request), and unwired when destroyed.
// Without a match manager only restart and close are wired; without the
// global manager the scene buttons report it and load nothing.
#pragma once

#include <vector>

#include "engine/core/Fwd.h"
#include "engine/ui/Button.h"
#include "game/foundations/Fwd.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI {
class GlobalCanvasController;
}

namespace Corvalis::Scripts::UI::DebugUI {

class DebugInteractableUI;
class DebugScenePanel;

class DebugPanel final : public Engine::Behaviour<DebugPanel, BaseUIPanel> {
public:
    // The scene's root object whose children are the map variants when none are authored.
    static constexpr const char* kMapVariantsObject = "MapVariants";
    static constexpr int kMinMaxWaves = 5;          // the left arrow stops here
    static constexpr int kMinWaveIncrement = 1;     // and here
    static constexpr float kMergeTimeStep = 0.1f;   // seconds per arrow press
    static constexpr float kMinMergeTime = 0.1f;    // seconds; the left arrow stops here

    void RestartScene();
    void CloseDebugPanel();
    void IncreaseMaxWaves();
    void DecreaseMaxWaves();
    void IncreaseWaveCompleteIncrement();
    void DecreaseWaveCompleteIncrement();
    void IncreaseCpuMergeDelay();
    void DecreaseCpuMergeDelay();
    void IncreaseMapVariant();
    void DecreaseMapVariant();
    void LoadMainCastle();
    void LoadStoneCastle();
    void LoadIceCastle();

    // The button that closes the debug canvas (for the built-in player, which presses it).
    [[nodiscard]] Engine::Button* CloseButton() const noexcept { return _closeButton.Get(); }

    // The index of the active map variant.
    [[nodiscard]] int MapVariantIndex() const noexcept { return _mapVariantsCount; }

    static void RegisterFields(Engine::TypeBuilder<DebugPanel>& t);

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void WireSteppers(bool attach);
    void WireSceneButtons(bool attach);
    void TakeSceneMapVariants();
    // Label = index + 1; only the variant at the index stays active.
    void ShowMapVariant();
    void StoreMaxWaves();
    // An arrow that would change nothing (a value at its floor, one map
    // variant only) is switched off, so a press on it never seems lost.
    void RefreshArrows();
    void LoadScene(const char* sceneName);
    [[nodiscard]] Managers::GlobalManager* GlobalManagerOrReport() const;

    Engine::Ref<Managers::GlobalManager> _globalManager;                 // taken when first activated
    Engine::Ref<Managers::GameplayManager> _gameplayManager;             // taken when first activated
    Engine::Ref<GlobalCanvasController> _globalCanvasController;         // taken when first activated
    Engine::Ref<DebugInteractableUI> _maxWavesDebugInteractable;         // authored: number of waves
    Engine::Ref<DebugInteractableUI> _waveCompleteIncrementDebugInteractable;  // authored: wave increment
    Engine::Ref<DebugInteractableUI> _cpuMergeDelayDebugInteractable;    // authored: merge tick interval
    Engine::Ref<Engine::Button> _restartButton;                          // authored
    Engine::Ref<Engine::Button> _closeButton;                            // authored
    Engine::Ref<DebugScenePanel> _scenePanel;                            // authored: the castle buttons
    Engine::Ref<DebugInteractableUI> _mapVariantDebugInteractable;       // authored: map variant
    std::vector<Engine::Ref<Engine::SceneObject>> _mapVariants;           // authored, optional (see above)
    int _mapVariantsCount = 0;  // authored start index, 0..variants − 1; then the active variant's index
    bool _steppersWired = false;  // a match manager was there at set-up
};

}  // namespace Corvalis::Scripts::UI::DebugUI
