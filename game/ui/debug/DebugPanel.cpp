/*
 * Connects the debug screen's arrows and buttons to the running match, the scene's map layouts and
 * the scene loader. Set-up resolves the managers, fills the labels, picks the layout to start on
 * and only then attaches the arrow listeners; tear-down takes the same ones off. A press on a
 * settings arrow changes the match first, then writes the label from the value the match gives
 * back and works out again which arrows can be pressed. Of the values the steppers show, the panel
 * itself holds only the index of the active layout, which must stay inside _mapVariants.
 */
#include "game/ui/debug/DebugPanel.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "engine/navigation/NavSurface.h"
#include "game/app/GlobalManager.h"
#include "game/foundations/Constants.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/foundations/DebugX.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/debug/DebugInteractableUI.h"
#include "game/ui/debug/DebugScenePanel.h"

namespace Corvalis::Scripts::UI::DebugUI {

using ApplicationCore::Constants;
using Utils::DebugX;
using Action = Engine::UIEvent<>::Listener;
using SceneButtonType = DebugScenePanel::SceneButtonType;

namespace {

// Float steps of 0.1 drift a little; a press that lands within this of the floor still counts as reaching it.
constexpr float kMergeTimeTolerance = 0.001f;

// A stepper that is not there resolves to null and is skipped, so callers write labels without
// checking.
void SetLabel(const Engine::Ref<DebugInteractableUI>& stepper, const std::string& text) {
    if (DebugInteractableUI* s = stepper.Get()) s->SetText(text);
}

// The method is a template argument, so the same listener can be built again later. Detaching
// relies on this: it passes a freshly bound Action, not a stored one, and that must match the one
// attached.
template <auto Method>
Action Bound(DebugPanel* panel) {
    return Action::Bind<Method>(panel);
}

}  // namespace

// ---- set-up ----------------------------------------------------------------------------

void DebugPanel::OnStart() {
    _gameplayManager = Managers::GameplayManager::Instance();
    _globalManager = Managers::GlobalManager::Instance();
    _globalCanvasController = GlobalCanvasController::Instance();

    // Attached before the match is looked for, so the early return below still leaves a panel that
    // can restart and close.
    if (Engine::Button* b = _restartButton.Get()) b->onClick.AddListener<&DebugPanel::RestartScene>(this);
    if (Engine::Button* b = _closeButton.Get()) b->onClick.AddListener<&DebugPanel::CloseDebugPanel>(this);

    const Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) {
        DebugX::Error("Couldn't get GameplayManager reference");
        return;
    }
    SetLabel(_maxWavesDebugInteractable, std::to_string(match->MaxWaves()));
    SetLabel(_waveCompleteIncrementDebugInteractable, std::to_string(match->MaxWavesIncrement()));
    SetLabel(_cpuMergeDelayDebugInteractable, Utils::CorvalisExtensions::ToOneDecimalString(match->MergeTime()));

    // The list must be filled before the index is checked against it, and the index must be valid
    // before ShowMapVariant, which would otherwise switch every layout off: index 7 with three
    // layouts matches none of 0, 1 and 2.
    TakeSceneMapVariants();
    const int variants = static_cast<int>(_mapVariants.size());
    if (variants == 0) {
        DebugX::Warning(std::string("DebugPanel: the scene has no map variants; author the panel's _mapVariants or a root object \"") +
                        kMapVariantsObject + "\" with one child per layout");
        // RefreshArrows leaves this stepper alone when there are no layouts, so both arrows stay
        // off.
        if (DebugInteractableUI* s = _mapVariantDebugInteractable.Get()) s->SetInteractable(false);
    } else if (_mapVariantsCount < 0 || _mapVariantsCount >= variants) {
        DebugX::Error("DebugPanel: _mapVariantsCount " + std::to_string(_mapVariantsCount) + " is not a map variant (0 to " +
                      std::to_string(variants - 1) + "); starting on the first");
        _mapVariantsCount = 0;
    }
    ShowMapVariant();

    WireSteppers(true);
    WireSceneButtons(true);
    // Tells OnDestroy that there are arrow and castle listeners to take off; the early return
    // above leaves it false.
    _steppersWired = true;
    RefreshArrows();
}

// Each left arrow is on only while its Decrease method would change the value, so the two tests
// must be changed together.
void DebugPanel::RefreshArrows() {
    const Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) return;
    if (DebugInteractableUI* s = _maxWavesDebugInteractable.Get()) s->SetLeftArrowInteractable(match->MaxWaves() > kMinMaxWaves);
    if (DebugInteractableUI* s = _waveCompleteIncrementDebugInteractable.Get())
        s->SetLeftArrowInteractable(match->MaxWavesIncrement() > kMinWaveIncrement);
    // Tests the value after the step: at 0.2 the next is about 0.1, above the limit of 0.099, so
    // the arrow stays on; at 0.1 it would be about 0 and the arrow goes off.
    if (DebugInteractableUI* s = _cpuMergeDelayDebugInteractable.Get())
        s->SetLeftArrowInteractable(match->MergeTime() - kMergeTimeStep >= kMinMergeTime - kMergeTimeTolerance);
    // Left stops at the first layout; right wraps round, so it changes something whenever there are two.
    const int variants = static_cast<int>(_mapVariants.size());
    if (DebugInteractableUI* s = _mapVariantDebugInteractable.Get(); s && variants > 0) {
        s->SetLeftArrowInteractable(_mapVariantsCount > 0);
        s->SetRightArrowInteractable(variants > 1);
    }
}

// The listeners are bound to this panel, so they must come off before it is gone, or a later click
// would call into a dead object.
void DebugPanel::OnDestroy() {
    if (Engine::Button* b = _restartButton.Get()) b->onClick.RemoveListener<&DebugPanel::RestartScene>(this);
    if (Engine::Button* b = _closeButton.Get()) b->onClick.RemoveListener<&DebugPanel::CloseDebugPanel>(this);
    if (!_steppersWired) return;
    WireSteppers(false);
    WireSceneButtons(false);
}

// One set of pairs serves both attaching and detaching, so a stepper added here is also released
// in OnDestroy.
void DebugPanel::WireSteppers(bool attach) {
    const auto wire = [attach](DebugInteractableUI* stepper, const Action& left, const Action& right) {
        if (!stepper) return;
        if (attach) {
            stepper->SubscribeOnLeftArrow(left);
            stepper->SubscribeOnRightArrow(right);
        } else {
            stepper->UnsubscribeOnLeftArrow(left);
            stepper->UnsubscribeOnRightArrow(right);
        }
    };
    wire(_maxWavesDebugInteractable.Get(), Bound<&DebugPanel::DecreaseMaxWaves>(this), Bound<&DebugPanel::IncreaseMaxWaves>(this));
    wire(_waveCompleteIncrementDebugInteractable.Get(), Bound<&DebugPanel::DecreaseWaveCompleteIncrement>(this),
         Bound<&DebugPanel::IncreaseWaveCompleteIncrement>(this));
    wire(_cpuMergeDelayDebugInteractable.Get(), Bound<&DebugPanel::DecreaseCpuMergeDelay>(this),
         Bound<&DebugPanel::IncreaseCpuMergeDelay>(this));
    wire(_mapVariantDebugInteractable.Get(), Bound<&DebugPanel::DecreaseMapVariant>(this),
         Bound<&DebugPanel::IncreaseMapVariant>(this));
}

void DebugPanel::WireSceneButtons(bool attach) {
    DebugScenePanel* scenes = _scenePanel.Get();
    if (!scenes) return;
    const std::pair<SceneButtonType, Action> buttons[] = {
        {SceneButtonType::Main, Bound<&DebugPanel::LoadMainCastle>(this)},
        {SceneButtonType::Ice, Bound<&DebugPanel::LoadIceCastle>(this)},
        {SceneButtonType::Stone, Bound<&DebugPanel::LoadStoneCastle>(this)},
    };
    for (const auto& [type, action] : buttons) {
        if (attach)
            scenes->SubscribeOnButtonClick(type, action);
        else
            scenes->UnsubscribeOnButtonClick(type, action);
    }
}

// ---- the match's settings ------------------------------------------------------------------

void DebugPanel::IncreaseMaxWaves() {
    Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) return;
    match->SetMaxWaves(match->MaxWaves() + 1);
    StoreMaxWaves();
}

// With the floor at 5, a press at 6 gives 5 and the next is refused. A tutorial limit of 3 raised
// to 4 cannot be stepped back down, since 4 is still under the floor.
void DebugPanel::DecreaseMaxWaves() {
    Managers::GameplayManager* match = _gameplayManager.Get();
    // At or under the floor (the tutorial's limit is 3) the arrow does nothing.
    if (!match || match->MaxWaves() <= kMinMaxWaves) return;
    match->SetMaxWaves(match->MaxWaves() - 1);
    StoreMaxWaves();
}

// The match handle is used unchecked here, so call this only where the match has just been
// resolved, as both callers do.
void DebugPanel::StoreMaxWaves() {
    const Managers::GameplayManager* match = _gameplayManager.Get();
    // The tutorial's limit is its own, never the saved one.
    if (match->IsTutorialPassed()) Utils::PrefsCenter::SetMaxWave(match->MaxWaves());
    SetLabel(_maxWavesDebugInteractable, std::to_string(match->MaxWaves()));
    RefreshArrows();
}

void DebugPanel::IncreaseWaveCompleteIncrement() {
    Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) return;
    match->SetMaxWavesIncrement(match->MaxWavesIncrement() + 1);
    SetLabel(_waveCompleteIncrementDebugInteractable, std::to_string(match->MaxWavesIncrement()));
    RefreshArrows();
}

void DebugPanel::DecreaseWaveCompleteIncrement() {
    Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match || match->MaxWavesIncrement() <= kMinWaveIncrement) return;
    match->SetMaxWavesIncrement(match->MaxWavesIncrement() - 1);
    SetLabel(_waveCompleteIncrementDebugInteractable, std::to_string(match->MaxWavesIncrement()));
    RefreshArrows();
}

void DebugPanel::IncreaseCpuMergeDelay() {
    Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) return;
    match->SetMergeTime(match->MergeTime() + kMergeTimeStep);
    SetLabel(_cpuMergeDelayDebugInteractable, Utils::CorvalisExtensions::ToOneDecimalString(match->MergeTime()));
    RefreshArrows();
}

// Works out the next value first and refuses it under 0.099, the floor less the tolerance. A
// drifted 0.0999 in place of 0.1 still passes, while the step after it, near 0, does not.
void DebugPanel::DecreaseCpuMergeDelay() {
    Managers::GameplayManager* match = _gameplayManager.Get();
    if (!match) return;
    const float next = match->MergeTime() - kMergeTimeStep;
    if (next < kMinMergeTime - kMergeTimeTolerance) return;
    match->SetMergeTime(next);
    SetLabel(_cpuMergeDelayDebugInteractable, Utils::CorvalisExtensions::ToOneDecimalString(match->MergeTime()));
    RefreshArrows();
}

// ---- map variants ------------------------------------------------------------------------------

void DebugPanel::TakeSceneMapVariants() {
    // Authored layouts win; the scene is searched only when the list is empty. The order of the
    // children fixes the index and label each one gets.
    if (!_mapVariants.empty()) return;
    const Engine::SceneObject* root = Engine::World::Current().Find(kMapVariantsObject);
    if (!root) return;
    for (const auto& child : root->children()) _mapVariants.emplace_back(child.get());
}

// With three layouts the index runs 0, 1, 2 and then 3, which is out of range and becomes 0. An
// empty list gives 0 as well.
void DebugPanel::IncreaseMapVariant() {
    ++_mapVariantsCount;
    if (_mapVariantsCount < 0 || _mapVariantsCount >= static_cast<int>(_mapVariants.size())) _mapVariantsCount = 0;
    ShowMapVariant();
}

// Out of range gives 0 here too, so the step from 0 to -1 lands back on the first layout instead
// of wrapping to the last.
void DebugPanel::DecreaseMapVariant() {
    --_mapVariantsCount;
    if (_mapVariantsCount < 0 || _mapVariantsCount >= static_cast<int>(_mapVariants.size())) _mapVariantsCount = 0;
    ShowMapVariant();
}

void DebugPanel::ShowMapVariant() {
    // Collected over the whole pass so the mesh is rebuilt once, after the old layout is off and
    // the new one on; a rebuild inside the loop could see a half-switched scene.
    bool changed = false;
    for (size_t i = 0; i < _mapVariants.size(); ++i) {
        Engine::SceneObject* variant = _mapVariants[i].Get();
        const bool active = static_cast<int>(i) == _mapVariantsCount;
        // A layout already in the wanted state does not count as a change, so a press that stays
        // on the first one costs no rebuild.
        if (!variant || variant->activeFlag() == active) continue;
        variant->SetActiveFlag(active);
        changed = true;
    }
    SetLabel(_mapVariantDebugInteractable, std::to_string(_mapVariantsCount + 1));
    RefreshArrows();
    // Paths must go round the scenery that is there now.
    if (changed)
        if (auto* surface = Engine::World::Current().FindFirst<Engine::NavSurface>()) surface->BuildNavMesh();
}

// ---- buttons -------------------------------------------------------------------------------------

Managers::GlobalManager* DebugPanel::GlobalManagerOrReport() const {
    Managers::GlobalManager* manager = _globalManager.Get();
    if (!manager) DebugX::Error("Couldn't get GlobalManager reference");
    return manager;
}

void DebugPanel::LoadScene(const char* sceneName) {
    if (Managers::GlobalManager* manager = GlobalManagerOrReport()) manager->LoadSceneByName(sceneName);
}

void DebugPanel::RestartScene() {
    if (Managers::GlobalManager* manager = GlobalManagerOrReport()) manager->LoadCurrentScene();
}

// Showing the battle canvas is what closes the panel; nothing here switches the panel itself off.
void DebugPanel::CloseDebugPanel() {
    if (GlobalCanvasController* canvases = _globalCanvasController.Get())
        canvases->ShowCanvas(GlobalCanvasController::CanvasType::Gameplay);
    else
        DebugX::Error("Couldn't get GlobalCanvasController reference");
}

void DebugPanel::LoadMainCastle() { LoadScene(Constants::Scenes::MainCastle); }
void DebugPanel::LoadStoneCastle() { LoadScene(Constants::Scenes::StoneCastle); }
void DebugPanel::LoadIceCastle() { LoadScene(Constants::Scenes::IceCastle); }

// The range on _mapVariantsCount only limits the authored number. OnStart still checks it against
// the real count, since 7 is within the range but not an index among three layouts.
void DebugPanel::RegisterFields(Engine::TypeBuilder<DebugPanel>& t) {
    t.Field("_maxWavesDebugInteractable", &DebugPanel::_maxWavesDebugInteractable)
        .Field("_waveCompleteIncrementDebugInteractable", &DebugPanel::_waveCompleteIncrementDebugInteractable)
        .Field("_cpuMergeDelayDebugInteractable", &DebugPanel::_cpuMergeDelayDebugInteractable)
        .Field("_restartButton", &DebugPanel::_restartButton)
        .Field("_closeButton", &DebugPanel::_closeButton)
        .Field("_scenePanel", &DebugPanel::_scenePanel)
        .Field("_mapVariantDebugInteractable", &DebugPanel::_mapVariantDebugInteractable)
        .Field("_mapVariants", &DebugPanel::_mapVariants)
        .Field("_mapVariantsCount", &DebugPanel::_mapVariantsCount, Engine::Range{0, 1000});
}

BK_REGISTER_TYPE(DebugPanel, "DebugPanel") { DebugPanel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::DebugUI
