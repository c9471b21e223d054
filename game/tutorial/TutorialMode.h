// TutorialMode: the scripted first match.
//
// A player who has not passed the tutorial plays the "Tutorial" battle, whose
// TutorialMode teaches four lessons in a fixed order, one at a time:
//
//   1. tap    tap the field to spawn a warrior;
//   2. merge  drag one warrior onto another;
//   3. card   tap the first card of the hand (a level bought with gold);
//   4. tab    open the upgrade screen from the tab bar.
//
// Each lesson is a TutorialState (Start → Execution → End). Its Start phase
// lets the game run with the overlay hidden until the player's progress opens
// the lesson (lesson 1 at once; then two warriors, 200 gold, 200 gems). Its
// Execution phase freezes the game (time scale 0), shows the dark overlay
// with a hint, locks what the player must not do meanwhile, and loops the
// finger over the thing to touch until the player has done it. The end of
// each lesson unfreezes the game, reports the lesson to analytics and starts
// the next. The overlay's fades and the finger run on unscaled time.
//
// Every lesson's waiting loop counts before its frame wait and tests after
// it, so a lesson ends one frame after what it waits for appears. The finger
// loops are built once per lesson and killed when the lesson ends.
//
// A lesson's freeze and its hold on taps are the lesson's own (Engine::Time
// freezes, InputManager holds): the pause screen and the canvas switch keep
// theirs apart, so pausing and resuming during a lesson leaves it frozen, a
// press on the Battle tab never lets taps through under a lesson, and a
// lesson's end lifts only what the lesson held. The merge and card lessons wait for the
// battle canvas too: behind another screen their warriors and card are
// hidden, and the frozen game could not be played on. A merge lesson left
// with fewer than two warriors goes back to waiting for two, with the game
// running again.
//
// The tutorial stores nothing: the match manager marks it passed when this
// match's victory reward is claimed. If the scene goes away while a lesson
// has the game frozen, the time scale is restored so the next scene runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Rect.h"
#include "game/foundations/BaseInstance.h"
#include "game/tutorial/TutorialState.h"

namespace Engine {
class Camera;
class Canvas;
class CanvasGroup;
class Image;
class UIRect;
}  // namespace Engine
namespace Corvalis::Scripts::Tutorial {
class TutorialHintText;
}
namespace Corvalis::Scripts::UI {
class ActiveCard;
class GlobalCanvasController;
}  // namespace Corvalis::Scripts::UI
namespace Corvalis::Scripts::Placeables {
class Unit;
}

namespace Corvalis::Scripts::Managers {

class CardManager;
class GameplayManager;
class InputManager;
class ManaManager;
class PlayerStatsManager;
class TutorialFinger;

class TutorialMode final : public Utils::BaseInstance<TutorialMode> {
public:
    using TutorialState = Tutorial::TutorialState;

    // The lesson whose Execution phase is on screen, for whoever follows the tutorial.
    enum class Lesson { None, Tap, Merge, ActiveCard, UpgradePanel };

    TutorialMode();
    ~TutorialMode() override;

    // ---- support operations ----
    // Sets the engine's time scale: 0 freezes the game, 1 resumes it.
    void ChangeTime(int time);
    // Fades the overlay to `endValue` over `duration` unscaled seconds (0: at once), then darkens its background to 0.8.
    void ChangeTutorialCanvasGroupAlpha(float endValue, float duration);
    void ChangeDarkBackgroundAlpha(float endValue, float duration);
    // Override sorting and sorting order of the hand's and the mana bar's canvases.
    void ChangeCanvasesValues(bool isOverrideSorting, int sortingOrderValue);
    void StartTutorial();
    void ResetToDefaultStateGame();
    void FillCanvases();
    // Takes the managers; reports "Missing manager reference!" when one is absent.
    void Init();
    void OnActiveCardClicked();

    // ---- the lessons' listeners ----
    void StartTapTutorial();
    void ExecuteTapTutorial();
    void EndTapTutorial();
    void StartMergeTutorial();
    void ExecuteMergeTutorial();
    void EndMergeTutorial();
    void StartActiveCardTutorial();
    void ExecuteActiveCardTutorial();
    void EndActiveCardTutorial();
    void StartUpgradePanelTutorial();
    void ExecuteUpgradePanelTutorial();
    void EndUpgradePanelTutorial();

    // ---- read-only views ----
    [[nodiscard]] bool IsTutorialMode() const noexcept { return _isTutorialMode; }
    // The four lessons; none while the tutorial is off or not yet set up.
    [[nodiscard]] const TutorialState* TapTutorial() const noexcept { return _tapTutorial.get(); }
    [[nodiscard]] const TutorialState* MergeTutorial() const noexcept { return _mergeTutorial.get(); }
    [[nodiscard]] const TutorialState* ActiveCardTutorial() const noexcept { return _activeCardTutorial.get(); }
    [[nodiscard]] const TutorialState* UpgradePanelTutorial() const noexcept { return _upgradePanelTutorial.get(); }
    [[nodiscard]] Lesson TaughtLesson() const noexcept;
    // Every lesson has ended (false while the tutorial is off).
    [[nodiscard]] bool IsFinished() const noexcept;
    [[nodiscard]] TutorialFinger* Finger() const;
    [[nodiscard]] Tutorial::TutorialHintText* HintText() const;
    [[nodiscard]] Engine::CanvasGroup* Overlay() const;
    // The hand card the card lesson points at, once that lesson teaches.
    [[nodiscard]] UI::ActiveCard* HighlightedCard() const;

    static void RegisterFields(Engine::TypeBuilder<TutorialMode>& t);

protected:
    // Set-up when first activated: hides the overlay when the tutorial is off, else starts lesson 1.
    void OnStart() override;
    void OnInstanceDestroyed() override;

private:
    friend struct TutorialModeAuthoring;  // tests change the authored switches before set-up

    Engine::Routine ExecuteTapTutorialRoutine();
    Engine::Routine StartMergeRoutine();
    Engine::Routine ExecuteMergeRoutine();
    Engine::Routine StartActiveCardRoutine();
    Engine::Routine ExecuteActiveCardRoutine();
    Engine::Routine StartUpgradePanelRoutine();
    Engine::Routine ExecuteUpgradeRoutine();

    // Freezes the game, shows the overlay and sets the hint's text when hints are on.
    void BeginLesson(const std::string& text);
    // Wraps the hint to the screen's safe area and puts it beside `target` (screen
    // pixels) and, with `withFinger`, the finger's hand: above it where there is
    // room, else below, else to the side with more room.
    void PlaceHintBeside(const Engine::Rect& target, bool withFinger);
    // Screen pixels: the finger's hand image, and a rectangle as laid out.
    [[nodiscard]] Engine::Rect FingerBounds() const;
    [[nodiscard]] static Engine::Rect ScreenBounds(const Engine::UIRect& rect);
    // Screen pixels per canvas unit of the overlay.
    [[nodiscard]] float CanvasScale() const;
    [[nodiscard]] static bool PlacementAreaKnown();
    // A screen point on the placement area that no control covers, nearest its middle; false when none.
    [[nodiscard]] bool FieldPointToTap(Engine::Vector2& screen) const;
    // Where the placement area's middle shows on screen (x, y) and how large (z: pixels to a corner).
    [[nodiscard]] Engine::Vector3 PlacementAreaOnScreen() const;
    // Puts the tap lesson's finger on a free point of the placement area and its hint beside it.
    void PointFingerAtField();
    // Gives `control` a canvas sorted above the overlay, reset with the lesson's other lifted canvases.
    void LiftAboveOverlay(Engine::SceneObject& control);
    // The finger's own canvas above the lifted ones, or back in its place.
    void LiftFinger(bool lifted);
    // A finger loop on unscaled time: a second's pause, then a tap; forever.
    [[nodiscard]] Engine::Sequence TapLoop();
    // The lesson's hold on the battlefield's taps, apart from the canvas switch's lock.
    void LockTap();
    void UnlockTap();
    // The battle canvas is the current canvas (or there are no canvases to switch).
    [[nodiscard]] bool OnBattleCanvas() const;
    void SetCanDrag(bool value);
    // The player's units on the field, or only their warriors.
    [[nodiscard]] int CountPlayerUnits(bool warriorsOnly) const;
    [[nodiscard]] int64_t Gold() const;
    [[nodiscard]] int64_t Gems() const;
    // Puts the finger's own rectangle on a screen point (overlay canvases: world units are pixels).
    void PlaceFinger(const Engine::Vector2& screen);
    // The finger's rectangle on `screen`, its image at rest and then placed and turned around it, at once.
    void PointFingerAt(const Engine::Vector2& screen, const Engine::Vector3& imagePosition, const Engine::Vector3& imageRotation);
    void StopFinger();

    // ---- authored ----
    bool _isTutorialMode = false;     // the tutorial runs only when true
    bool _isHintTextEnabled = true;   // whether hints are set and placed
    Engine::Ref<Engine::CanvasGroup> _tutorialHolderCanvasGroup;  // the overlay: dark background, finger, hint
    Engine::Ref<Engine::Image> _darkBackgroundImage;              // the overlay's darkening layer
    Engine::Ref<TutorialFinger> _tutorialFinger;
    Engine::Ref<Tutorial::TutorialHintText> _tutorialHintText;
    Engine::Ref<UI::GlobalCanvasController> _globalCanvasController;  // the tab bar and the current canvas
    Engine::Ref<Engine::Canvas> _cardsCarouselCanvas;  // the card hand's canvas
    Engine::Ref<Engine::UIRect> _cardsHolder;   // parent of the hand's cards
    Engine::Ref<Engine::Canvas> _manaBarCanvas;        // the mana bar's canvas
    int _sortOrder = 20000;  // sorting order that lifts a canvas above the overlay; the finger goes 10000 higher
    std::string _tapTutorialText = "Tap on the field to spawn a warrior.";
    std::string _mergeTutorialText = "Merge two warriors.";
    std::string _activeCardTutorialText = "Tap on the card to upgrade a stats of your warriors.";
    std::string _upgradePanelTutorialText = "Tap on the upgrade panel to switch between panels.";

    // ---- live ----
    Engine::Ref<Engine::Camera> _camera;  // the main camera, taken when first activated
    Engine::Ref<GameplayManager> _gameplayManager;
    Engine::Ref<CardManager> _cardManager;
    Engine::Ref<ManaManager> _manaManager;
    Engine::Ref<PlayerStatsManager> _playerStatsManager;
    Engine::Ref<InputManager> _inputManager;
    bool _isGoldChanged = false;  // the highlighted card was clicked
    float _hintMaxWidth = 960;    // canvas units: the hint's authored width, the most it is given
    std::vector<Engine::Ref<Engine::Canvas>> _canvases;  // canvases a lesson lifts; reset at each lesson's end
    std::unique_ptr<TutorialState> _tapTutorial;
    std::unique_ptr<TutorialState> _mergeTutorial;
    std::unique_ptr<TutorialState> _activeCardTutorial;
    std::unique_ptr<TutorialState> _upgradePanelTutorial;
    Engine::Sequence _fingerLoop;              // the running lesson's finger loop, or an ended handle
    Engine::Tween _overlayFade;                // the overlay's running fade, or an ended handle
    Engine::Ref<UI::ActiveCard> _highlightedCard;  // the card lesson's card
    std::vector<Engine::Ref<Placeables::Unit>> _mergeSnapshot;  // the warriors the merge lesson opened with
};

}  // namespace Corvalis::Scripts::Managers
