#include "game/tutorial/TutorialMode.h"

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/physics/Camera.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRect.h"
#include "engine/core/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITweens.h"
#include "game/analytics/BrightkeepEvents.h"
#include "game/cards/ActiveCard.h"
#include "game/foundations/Constants.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/mana/ManaManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/managers/spawning/SpawnManager.h"
#include "game/placeables/Unit.h"
#include "game/tutorial/TutorialFinger.h"
#include "game/tutorial/TutorialHintText.h"
#include "game/ui/CanvasSwitchPanel.h"
#include "game/ui/GlobalCanvasController.h"

namespace Corvalis::Scripts::Managers {

using Tutorial::TutorialStateType;
using Utils::DebugX;
using Holds = ApplicationCore::Constants::Holds;
using CanvasType = UI::GameplayPanels::CanvasType;

namespace {

// What opens the card and tab lessons.
constexpr int64_t kActiveCardLessonGold = 200;
// StartUpgradePanelRoutine compares the gem count with this each frame; exactly 200 is enough.
constexpr int64_t kUpgradePanelLessonGems = 200;
// Written to the background's alpha after an overlay change, whether the overlay was shown or
// hidden.
constexpr float kDarkBackgroundAlpha = 0.8f;

// Where a hint goes: beside what the finger points at and the finger's hand,
// inside the screen's safe area (canvas units).
constexpr float kHintMargin = 30;    // from the safe area's edges
constexpr float kHintGap = 24;       // from the target and the hand
constexpr float kHintPadding = 20;   // above and below the lines
constexpr float kMergeUnitReach = 60;  // around the warriors' feet: their bodies and the drag between them

// Canvas units round the tap lesson's point that no control may cover.
constexpr float kTapClearance = 60;

// Screen pixels the placement area or the finger may move before the tap lesson points anew.
constexpr float kMovedPixels = 0.5f;

// Frames the tap lesson waits for the battle's set-up to place the placement area.
constexpr int kPlacementAreaWaitFrames = 10;

// The finger's rectangle in the tap lesson, local to its parent (canvas units),
// until the placement area is known.
const Engine::Vector3 kTapFingerPosition{0, -300, 0};

// The merge lesson's drag, in unscaled seconds.
constexpr float kMergePressDelay = 0.3f;
// The press must complete before the release is called, or the finger ignores the release. It has
// this hold, the move and the next hold for that: 0.55 + 1.0 + 0.3 = 1.85 seconds.
constexpr float kMergeHoldBeforeMove = 0.55f;
constexpr float kMergeMoveSeconds = 1.0f;
constexpr float kMergeHoldBeforeRelease = 0.3f;
constexpr float kMergePauseAfterRelease = 0.8f;
constexpr float kMergeReturnSeconds = 0.2f;

// How the finger's image sits over a hand card and over the upgrade tab.
const Engine::Vector3 kCardImagePosition{90, -90, 0};
const Engine::Vector3 kCardImageRotation{0, 0, 15};
const Engine::Vector3 kTabImagePosition{-100, 50, 0};
const Engine::Vector3 kTabImageRotation{0, 0, 200};

// False for a null state: the states exist only when OnStart ran with the tutorial switched on.
bool IsEnded(const std::unique_ptr<Tutorial::TutorialState>& state) {
    return state && state->CurrentState() == TutorialStateType::End;
}

// True only in the execution phase; a lesson still waiting for its condition does not count.
bool IsTeaching(const std::unique_ptr<Tutorial::TutorialState>& state) {
    return state && state->CurrentState() == TutorialStateType::Execution;
}

}  // namespace

TutorialMode::TutorialMode() = default;
TutorialMode::~TutorialMode() = default;

// ---- set-up ------------------------------------------------------------------------------------

void TutorialMode::OnStart() {
    _camera = Engine::Camera::main();
    if (!_isTutorialMode) {
        ChangeTutorialCanvasGroupAlpha(0, 0);
        return;
    }
    FillCanvases();
    Init();
    if (const Tutorial::TutorialHintText* hint = _tutorialHintText.Get())
        if (const auto* rect = hint->gameObject()->Get<Engine::UIRect>()) _hintMaxWidth = rect->sizeOffset.x;

    _tapTutorial = std::make_unique<TutorialState>();
    _mergeTutorial = std::make_unique<TutorialState>();
    _activeCardTutorial = std::make_unique<TutorialState>();
    _upgradePanelTutorial = std::make_unique<TutorialState>();
    _tapTutorial->OnStart.AddListener<&TutorialMode::StartTapTutorial>(this);
    _tapTutorial->OnExecution.AddListener<&TutorialMode::ExecuteTapTutorial>(this);
    _tapTutorial->OnEnd.AddListener<&TutorialMode::EndTapTutorial>(this);
    _mergeTutorial->OnStart.AddListener<&TutorialMode::StartMergeTutorial>(this);
    _mergeTutorial->OnExecution.AddListener<&TutorialMode::ExecuteMergeTutorial>(this);
    _mergeTutorial->OnEnd.AddListener<&TutorialMode::EndMergeTutorial>(this);
    _activeCardTutorial->OnStart.AddListener<&TutorialMode::StartActiveCardTutorial>(this);
    _activeCardTutorial->OnExecution.AddListener<&TutorialMode::ExecuteActiveCardTutorial>(this);
    _activeCardTutorial->OnEnd.AddListener<&TutorialMode::EndActiveCardTutorial>(this);
    _upgradePanelTutorial->OnStart.AddListener<&TutorialMode::StartUpgradePanelTutorial>(this);
    _upgradePanelTutorial->OnExecution.AddListener<&TutorialMode::ExecuteUpgradePanelTutorial>(this);
    _upgradePanelTutorial->OnEnd.AddListener<&TutorialMode::EndUpgradePanelTutorial>(this);

    _tapTutorial->Start();
}

void TutorialMode::OnInstanceDestroyed() {
    // A scene left in the middle of a lesson must not leave the next one frozen.
    Engine::Time::Thaw(Holds::Lesson);
    _fingerLoop.Kill();
    if (UI::ActiveCard* card = _highlightedCard.Get()) card->OnCardClick.RemoveListener<&TutorialMode::OnActiveCardClicked>(this);
}

// ResetToDefaultStateGame puts these canvases back to normal sorting, so a canvas that a lesson
// lifts must be listed here or be restored by the lesson itself.
void TutorialMode::FillCanvases() {
    _canvases.push_back(_cardsCarouselCanvas);
    _canvases.push_back(_manaBarCanvas);
}

void TutorialMode::Init() {
    _gameplayManager = GameplayManager::Instance();
    _cardManager = CardManager::Instance();
    _manaManager = ManaManager::Instance();
    _playerStatsManager = PlayerStatsManager::Instance();
    _inputManager = InputManager::Instance();
    // A missing manager is only logged. The helpers below cope with null, but a wait that depends
    // on that manager may then never be met: without stats, Gold and Gems stay 0.
    if (!_gameplayManager || !_cardManager || !_manaManager || !_playerStatsManager || !_inputManager)
        DebugX::Error("Missing manager reference!");
}

// ---- support operations --------------------------------------------------------------------------

void TutorialMode::ChangeTime(int time) {
    // The lesson's own freeze: a pause taken or ended meanwhile keeps its own
    // (resuming from it never runs the game under a lesson, and a lesson's
    // end never runs it under the pause screen).
    if (time == 0)
        Engine::Time::Freeze(Holds::Lesson);
    else
        Engine::Time::Thaw(Holds::Lesson);
    DebugX::Track("In game time has changed");
}

void TutorialMode::ChangeTutorialCanvasGroupAlpha(float endValue, float duration) {
    Engine::CanvasGroup* overlay = _tutorialHolderCanvasGroup.Get();
    if (!overlay) return;
    // A fade still running would undo this one when it ends.
    _overlayFade.Kill();
    if (duration <= 0) {
        overlay->alpha = endValue;
        ChangeDarkBackgroundAlpha(kDarkBackgroundAlpha, 0);
        return;
    }
    // The background's alpha is set only when the fade completes; a fade killed by a newer call
    // leaves that to the newer call.
    _overlayFade = Engine::Tweens::Fade(*overlay, endValue, duration).SetUnscaledTime().SetOwner(this).OnComplete([this] {
        ChangeDarkBackgroundAlpha(kDarkBackgroundAlpha, 0);
    });
}

void TutorialMode::ChangeDarkBackgroundAlpha(float endValue, float duration) {
    Engine::Image* background = _darkBackgroundImage.Get();
    if (!background) return;
    if (duration <= 0) {
        background->color.a = endValue;
        return;
    }
    Engine::Tweens::Fade(*background, endValue, duration).SetUnscaledTime();
}

void TutorialMode::ChangeCanvasesValues(bool isOverrideSorting, int sortingOrderValue) {
    for (const auto& ref : _canvases)
        if (Engine::Canvas* canvas = ref.Get()) {
            canvas->overrideSorting = isOverrideSorting;
            canvas->sortingOrder = sortingOrderValue;
        }
}

// Freezes the game and shows the overlay at once. ResetToDefaultStateGame is the counterpart, and
// each lesson must reach it or the game stays frozen.
void TutorialMode::StartTutorial() {
    ChangeTime(0);
    ChangeTutorialCanvasGroupAlpha(1, 0);
}

// Restores time, overlay and canvas sorting, but neither the tap lock nor dragging. The end
// handlers give those back separately, since not every lesson takes them.
void TutorialMode::ResetToDefaultStateGame() {
    ChangeTime(1);
    ChangeTutorialCanvasGroupAlpha(0, 0);
    ChangeCanvasesValues(false, 0);
}

// Despite its name the flag records a click on the highlighted card; the gold itself is not looked
// at. ExecuteActiveCardRoutine clears it and then waits for it.
void TutorialMode::OnActiveCardClicked() { _isGoldChanged = true; }

// ---- helpers -------------------------------------------------------------------------------------------

void TutorialMode::BeginLesson(const std::string& text) {
    StartTutorial();
    if (!_isHintTextEnabled) return;
    if (Tutorial::TutorialHintText* hint = _tutorialHintText.Get()) hint->SetText(text);
}

Engine::Rect TutorialMode::ScreenBounds(const Engine::UIRect& rect) {
    if (rect.WasLaidOut()) return rect.frameState().bounds;
    Engine::Vector3 c[4];
    rect.GetWorldCorners(c);
    return Engine::Rect::MinMax(glm::min(glm::min(Engine::Vector2(c[0]), Engine::Vector2(c[1])), glm::min(Engine::Vector2(c[2]), Engine::Vector2(c[3]))),
                                glm::max(glm::max(Engine::Vector2(c[0]), Engine::Vector2(c[1])), glm::max(Engine::Vector2(c[2]), Engine::Vector2(c[3]))));
}

float TutorialMode::CanvasScale() const {
    const Tutorial::TutorialHintText* hint = _tutorialHintText.Get();
    const Engine::UIRect* rect = hint ? hint->gameObject()->Get<Engine::UIRect>() : nullptr;
    const Engine::Canvas* root = rect ? rect->frameState().rootCanvas : nullptr;
    return root && root->scaleFactor() > 0 ? root->scaleFactor() : 1.0f;
}

Engine::Rect TutorialMode::FingerBounds() const {
    const TutorialFinger* finger = _tutorialFinger.Get();
    const Engine::UIRect* image = finger ? finger->ImageRect() : nullptr;
    if (image && image->WasLaidOut()) return image->frameState().bounds;
    const Engine::UIRect* own = finger ? finger->UIRectOf() : nullptr;
    const Engine::Vector3 at = own ? own->transform().position() : Engine::Vector3(0);
    return {at.x, at.y, 0, 0};
}

void TutorialMode::PlaceHintBeside(const Engine::Rect& target, bool withFinger) {
    if (!_isHintTextEnabled) return;
    Tutorial::TutorialHintText* hint = _tutorialHintText.Get();
    Engine::UIRect* rect = hint ? hint->gameObject()->Get<Engine::UIRect>() : nullptr;
    const Engine::Text* label = hint ? hint->MainText() : nullptr;
    const Engine::UIRect* parent = rect ? rect->parentRect() : nullptr;
    if (!rect || !label || !parent) return;
    // Where this frame has put the finger and the target.
    Engine::UISystem::Get().Layout();
    const float scale = CanvasScale();

    Engine::Rect keepOut = target;
    if (withFinger) {
        const Engine::Rect hand = FingerBounds();
        keepOut = Engine::Rect::MinMax(glm::min(keepOut.min(), hand.min()), glm::max(keepOut.max(), hand.max()));
    }
    const Engine::ScreenRect sa = Engine::Screen::safeArea();
    const float margin = kHintMargin * scale, gap = kHintGap * scale;
    const Engine::Rect safe{float(sa.x) + margin, float(sa.y) + margin, std::max(1.0f, float(sa.width) - 2 * margin),
                            std::max(1.0f, float(sa.height) - 2 * margin)};

    // Wrapped to a width that fits, as tall as its lines.
    const auto sizeTo = [&](float widthPixels) {
        rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 0.5f};
        rect->sizeOffset.x = std::max(1.0f, widthPixels / scale);
        rect->sizeOffset.y = label->preferredHeight() + 2 * kHintPadding;
        return Engine::Vector2(rect->sizeOffset.x, rect->sizeOffset.y) * scale;
    };
    Engine::Vector2 size = sizeTo(std::min(safe.width, _hintMaxWidth * scale));
    const auto clampInto = [&](Engine::Vector2 c) {
        c.x = std::clamp(c.x, safe.x + size.x / 2, std::max(safe.x + size.x / 2, safe.xMax() - size.x / 2));
        c.y = std::clamp(c.y, safe.y + size.y / 2, std::max(safe.y + size.y / 2, safe.yMax() - size.y / 2));
        return c;
    };
    const float roomAbove = safe.yMax() - (keepOut.yMax() + gap);
    const float roomBelow = (keepOut.y - gap) - safe.y;
    Engine::Vector2 centre;
    if (roomAbove >= size.y || (roomAbove >= roomBelow && roomBelow < size.y && roomAbove >= size.y * 0.5f)) {
        centre = clampInto({keepOut.center().x, keepOut.yMax() + gap + size.y / 2});
    } else if (roomBelow >= size.y) {
        centre = clampInto({keepOut.center().x, keepOut.y - gap - size.y / 2});
    } else {
        // A wide screen: beside it, on the side with more room, narrowed to that room.
        const float roomLeft = (keepOut.x - gap) - safe.x;
        const float roomRight = safe.xMax() - (keepOut.xMax() + gap);
        const bool left = roomLeft > roomRight;
        size = sizeTo(std::min(size.x, std::max(left ? roomLeft : roomRight, safe.width * 0.25f)));
        centre = clampInto({left ? keepOut.x - gap - size.x / 2 : keepOut.xMax() + gap + size.x / 2, keepOut.center().y});
    }
    const Engine::Vector2 from = parent->WasLaidOut() ? parent->frameState().bounds.center() : parent->ScreenCenter();
    const Engine::Vector2 offset = (centre - from) / scale;
    hint->MoveTo({offset.x, offset.y, 0});
}

bool TutorialMode::PlacementAreaKnown() {
    const SpawnManager* spawn = SpawnManager::Instance();
    return spawn && spawn->PlacementAreaSize().x > 0 && spawn->PlacementAreaSize().z > 0;
}

Engine::Vector3 TutorialMode::PlacementAreaOnScreen() const {
    const Engine::Camera* camera = _camera.Get();
    const SpawnManager* spawn = SpawnManager::Instance();
    if (!camera || !spawn) return Engine::Vector3(0);
    // The middle, and how far a corner lies from it: a zoom moves the corner where the middle stays.
    const Engine::Vector3 centre = spawn->PlacementAreaCenter(), size = spawn->PlacementAreaSize();
    const Engine::Vector3 a = camera->ScreenPointOf(centre), b = camera->ScreenPointOf(centre + size * 0.5f);
    return {a.x, a.y, glm::distance(Engine::Vector2(a.x, a.y), Engine::Vector2(b.x, b.y))};
}

void TutorialMode::PointFingerAtField() {
    TutorialFinger* finger = _tutorialFinger.Get();
    Engine::UIRect* rect = finger ? finger->UIRectOf() : nullptr;
    if (!rect) return;
    Engine::Vector2 field;
    if (FieldPointToTap(field)) PlaceFinger(field);
    Engine::UISystem::Get().Layout();
    const Engine::Vector3 p = rect->transform().position();
    PlaceHintBeside({p.x, p.y, 0, 0}, true);
}

bool TutorialMode::FieldPointToTap(Engine::Vector2& screen) const {
    const Engine::Camera* camera = _camera.Get();
    const SpawnManager* spawn = SpawnManager::Instance();
    Engine::UISystem* ui = Engine::UISystem::Find();
    if (!camera || !ui || !PlacementAreaKnown()) return false;
    ui->Layout();
    const Engine::ScreenRect sa = Engine::Screen::safeArea();
    const Engine::Rect safe{float(sa.x), float(sa.y), float(sa.width), float(sa.height)};
    const Engine::Vector3 centre = spawn->PlacementAreaCenter();
    const Engine::Vector3 size = spawn->PlacementAreaSize();
    const Engine::Vector3 c = camera->ScreenPointOf(centre);
    // The uncovered point of a grid over the area nearest (on screen) to its middle.
    constexpr int kSteps = 8;
    const float clear = kTapClearance * CanvasScale();
    bool found = false;
    float best = 0;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j) {
            // Not the very edges (a tap there may slip off the area), nor the
            // castle's end of it, where the unit would stand in the castle.
            const float u = 0.1f + 0.8f * float(i) / kSteps - 0.5f, v = 0.3f + 0.6f * float(j) / kSteps - 0.5f;
            const Engine::Vector3 at = camera->ScreenPointOf(centre + Engine::Vector3(u * size.x, 0, v * size.z));
            const Engine::Vector2 p{at.x, at.y};
            if (at.z <= 0 || !safe.Contains(p)) continue;
            // Clear all round, not in a gap between two controls.
            bool covered = false;
            for (const Engine::Vector2 d : {Engine::Vector2(0), Engine::Vector2(clear, 0), Engine::Vector2(-clear, 0),
                                            Engine::Vector2(0, clear), Engine::Vector2(0, -clear)})
                covered = covered || ui->IsPointerOverUI(p + d);
            if (covered) continue;
            const float d = glm::distance(p, Engine::Vector2(c.x, c.y));
            if (!found || d < best) {
                found = true;
                best = d;
                screen = p;
            }
        }
    return found;
}

void TutorialMode::LiftAboveOverlay(Engine::SceneObject& control) {
    // Its own canvas, sorted above the overlay; the lesson's end drops it back with the others.
    Engine::Canvas* canvas = control.Get<Engine::Canvas>();
    if (!canvas) canvas = control.AddComponent<Engine::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = _sortOrder;
    for (const auto& ref : _canvases)
        if (ref.Get() == canvas) return;
    _canvases.emplace_back(canvas);
}

void TutorialMode::LiftFinger(bool lifted) {
    TutorialFinger* finger = _tutorialFinger.Get();
    Engine::Canvas* own = finger ? finger->CanvasOf() : nullptr;
    if (!own) return;
    own->overrideSorting = lifted;
    own->sortingOrder = lifted ? _sortOrder + 10000 : 0;
}

// Taps endlessly, the first time one second after the start and then once a second. Without a
// finger it returns an empty sequence, and the lesson goes on without the animation.
Engine::Sequence TutorialMode::TapLoop() {
    TutorialFinger* finger = _tutorialFinger.Get();
    if (!finger) return {};
    return Engine::Sequence::Create()
        .AppendInterval(1)
        .AppendCallback([finger] { finger->SingleTap(); })
        .SetLoops(-1)
        .SetUnscaledTime()
        .SetTarget(finger)  // the callback's finger: the loop ends with it
        .SetOwner(this);
}

// Ends the loop only. A tap already under way is the finger's own tween and plays to its end.
void TutorialMode::StopFinger() { _fingerLoop.Kill(); }

void TutorialMode::LockTap() {
    if (InputManager* input = _inputManager.Get()) input->HoldTaps(Holds::Lesson);
}

void TutorialMode::UnlockTap() {
    // Only the lesson's hold: behind another screen the canvas switch keeps taps locked.
    if (InputManager* input = _inputManager.Get()) input->ReleaseTaps(Holds::Lesson);
}

// Without a canvas controller the battle screen is assumed to be showing, so the lessons that wait
// for it can still begin.
bool TutorialMode::OnBattleCanvas() const {
    const UI::GlobalCanvasController* canvases = _globalCanvasController.Get();
    return !canvases || canvases->GetCurrentCanvas() == CanvasType::Gameplay;
}

void TutorialMode::SetCanDrag(bool value) {
    if (GameplayManager* match = _gameplayManager.Get()) match->SetCanDrag(value);
}

int TutorialMode::CountPlayerUnits(bool warriorsOnly) const {
    const GameplayManager* match = _gameplayManager.Get();
    if (!match) return 0;
    int count = 0;
    for (const auto& ref : match->playerUnits)
        if (const Placeables::ThinkingPlaceable* p = ref.Get(); p && (!warriorsOnly || p->GetUnitType() == Data::UnitType::Warrior))
            ++count;
    return count;
}

int64_t TutorialMode::Gold() const {
    const PlayerStatsManager* stats = _playerStatsManager.Get();
    return stats ? stats->Gold() : 0;
}

int64_t TutorialMode::Gems() const {
    const PlayerStatsManager* stats = _playerStatsManager.Get();
    return stats ? stats->Gems() : 0;
}

void TutorialMode::PlaceFinger(const Engine::Vector2& screen) {
    TutorialFinger* finger = _tutorialFinger.Get();
    Engine::UIRect* rect = finger ? finger->UIRectOf() : nullptr;
    if (!rect) return;
    Engine::Transform& t = rect->transform();
    t.SetPosition({screen.x, screen.y, t.position().z});
}

// Places the finger on a screen point and poses its image relative to it. The reset first kills
// tweens left from an earlier lesson, which would otherwise go on changing the image after the new
// pose is set.
void TutorialMode::PointFingerAt(const Engine::Vector2& screen, const Engine::Vector3& imagePosition,
                                 const Engine::Vector3& imageRotation) {
    TutorialFinger* finger = _tutorialFinger.Get();
    if (!finger) return;
    finger->ResetFingerImageRectTransform();
    PlaceFinger(screen);
    finger->ResetFingerImageRectTransform();
    finger->ChangeImageScale(Engine::Vector3(1), 0);
    finger->ChangeImagePosition(imagePosition, 0);
    finger->ChangeImageRotation(imageRotation, 0);
}

// ---- lesson 1: tap ---------------------------------------------------------------------------------------

void TutorialMode::StartTapTutorial() {
    BeginLesson(_tapTutorialText);
    TutorialState::Next(*_tapTutorial);
}

void TutorialMode::ExecuteTapTutorial() { StartRoutine(ExecuteTapTutorialRoutine()); }

Engine::Routine TutorialMode::ExecuteTapTutorialRoutine() {
    TutorialFinger* finger = _tutorialFinger.Get();
    Engine::UIRect* rect = finger ? finger->UIRectOf() : nullptr;
    if (finger) finger->ResetFingerImageRectTransform();
    if (rect) rect->transform().localPosition = kTapFingerPosition;
    // The battle's set-up lays out the placement area a frame or two after
    // this lesson opens; then the finger goes on it where no control lies over
    // it, whatever the screen's shape.
    for (int frame = 0; frame < kPlacementAreaWaitFrames && !PlacementAreaKnown(); ++frame) co_await Engine::NextFrame{};
    // The camera is fitted round the controls a frame after they are laid out
    // (on a wide screen the hand moves aside and the field grows), and the
    // finger's parent follows the area on screen, so a point picked now may
    // lie off the area later: the finger is placed again whenever the field
    // or the finger has moved on screen since.
    Engine::Vector3 fieldShownAt = PlacementAreaOnScreen();
    if (rect) PointFingerAtField();
    Engine::Vector3 fingerAt = rect ? rect->transform().position() : Engine::Vector3(0);
    _fingerLoop = TapLoop();
    // Whatever card the tap drew: with more than the warrior unlocked it may
    // place an archer, and waiting for a warrior would keep the game frozen
    // (mana refills on the game time the lesson has stopped).
    for (;;) {
        const int placed = CountPlayerUnits(false);
        co_await Engine::NextFrame{};
        if (placed >= 1) break;
        const Engine::Vector3 fieldNow = PlacementAreaOnScreen();
        if (rect && (glm::distance(fieldNow, fieldShownAt) > kMovedPixels ||
                     glm::distance(rect->transform().position(), fingerAt) > kMovedPixels)) {
            fieldShownAt = fieldNow;
            PointFingerAtField();
            fingerAt = rect->transform().position();
        }
    }
    StopFinger();
    TutorialState::Next(*_tapTutorial);
}

// Time runs again before the merge lesson starts, because its start phase waits for a second
// warrior to be placed in the running game.
void TutorialMode::EndTapTutorial() {
    ResetToDefaultStateGame();
    _mergeTutorial->Start();
    BrightkeepEvents::OnTapTutorial();
}

// ---- lesson 2: merge -----------------------------------------------------------------------------------

void TutorialMode::StartMergeTutorial() { StartRoutine(StartMergeRoutine()); }

Engine::Routine TutorialMode::StartMergeRoutine() {
    for (;;) {
        const int warriors = CountPlayerUnits(true);
        co_await Engine::NextFrame{};
        if (warriors >= 2 && OnBattleCanvas()) break;
    }
    TutorialState::Next(*_mergeTutorial);
}

void TutorialMode::ExecuteMergeTutorial() { StartRoutine(ExecuteMergeRoutine()); }

Engine::Routine TutorialMode::ExecuteMergeRoutine() {
    BeginLesson(_mergeTutorialText);
    LockTap();
    // The warriors on the field now; only they can show the drag and only they can be merged meanwhile.
    _mergeSnapshot.clear();
    if (const GameplayManager* match = _gameplayManager.Get())
        for (Placeables::Unit* unit : match->GetCastedUnits(Placeables::Placeable::Faction::Player))
            if (unit->GetUnitType() == Data::UnitType::Warrior) _mergeSnapshot.emplace_back(unit);

    bool fingerPlaced = false;
    for (;;) {
        bool merged = false;
        Placeables::Unit* first = nullptr;
        Placeables::Unit* last = nullptr;
        for (const auto& ref : _mergeSnapshot) {
            Placeables::Unit* unit = ref.Get();
            if (!unit || unit->IsDead()) continue;  // a fallen warrior stays on the field a while, but cannot merge
            merged = merged || unit->IsMerged();
            if (!first) first = unit;
            last = unit;
        }
        if (merged) break;
        if (!first || first == last) {
            // Nothing left to merge: wait for two warriors again, with the game running.
            StopFinger();
            ResetToDefaultStateGame();
            UnlockTap();
            _mergeTutorial->Start();
            co_return;
        }
        if (!fingerPlaced) {
            fingerPlaced = true;
            const Engine::Camera* camera = _camera.Get();
            TutorialFinger* finger = _tutorialFinger.Get();
            if (camera && finger && finger->UIRectOf()) {
                const Engine::Vector3 a = camera->ScreenPointOf(first->transform().position());
                const Engine::Vector3 b = camera->ScreenPointOf(last->transform().position());
                PlaceFinger({a.x, a.y});
                Engine::UISystem::Get().Layout();
                // Both warriors, the drag between them and the hand at either end stay clear of the hint.
                const Engine::Rect hand = FingerBounds();
                const Engine::Vector2 slide{b.x - a.x, b.y - a.y};
                const float reach = kMergeUnitReach * CanvasScale();
                const Engine::Vector2 lo = glm::min(glm::min(Engine::Vector2(a.x, a.y), Engine::Vector2(b.x, b.y)) - reach,
                                                    glm::min(hand.min(), hand.min() + slide));
                const Engine::Vector2 hi = glm::max(glm::max(Engine::Vector2(a.x, a.y), Engine::Vector2(b.x, b.y)) + reach,
                                                    glm::max(hand.max(), hand.max() + slide));
                PlaceHintBeside(Engine::Rect::MinMax(lo, hi), false);
                Engine::Transform& t = finger->UIRectOf()->transform();
                const float z = t.position().z;
                _fingerLoop = Engine::Sequence::Create()
                                  .AppendInterval(kMergePressDelay)
                                  .AppendCallback([finger] { finger->Touch(); })
                                  .AppendInterval(kMergeHoldBeforeMove)
                                  .Append(Engine::Tweens::Move(t, {b.x, b.y, z}, kMergeMoveSeconds).SetEase(Engine::Ease::Linear))
                                  .AppendInterval(kMergeHoldBeforeRelease)
                                  .AppendCallback([finger] { finger->ReleaseTouch(); })
                                  .AppendInterval(kMergePauseAfterRelease)
                                  .Append(Engine::Tweens::Move(t, {a.x, a.y, z}, kMergeReturnSeconds).SetEase(Engine::Ease::Linear))
                                  .SetLoops(-1)
                                  .SetUnscaledTime()
                                  .SetTarget(finger)
                                  .SetOwner(this);
            }
        }
        co_await Engine::NextFrame{};
    }
    StopFinger();
    TutorialState::Next(*_mergeTutorial);
}

void TutorialMode::EndMergeTutorial() {
    _mergeSnapshot.clear();
    ResetToDefaultStateGame();
    UnlockTap();
    _activeCardTutorial->Start();
    BrightkeepEvents::OnMergeTutorial();
}

// ---- lesson 3: the active card -----------------------------------------------------------------------

void TutorialMode::StartActiveCardTutorial() { StartRoutine(StartActiveCardRoutine()); }

// Waits for 200 gold with the battle screen showing; both must hold in the same frame.
Engine::Routine TutorialMode::StartActiveCardRoutine() {
    while (Gold() < kActiveCardLessonGold || !OnBattleCanvas()) co_await Engine::NextFrame{};
    TutorialState::Next(*_activeCardTutorial);
}

void TutorialMode::ExecuteActiveCardTutorial() { StartRoutine(ExecuteActiveCardRoutine()); }

Engine::Routine TutorialMode::ExecuteActiveCardRoutine() {
    BeginLesson(_activeCardTutorialText);
    LockTap();
    SetCanDrag(false);
    if (Engine::Canvas* hand = _cardsCarouselCanvas.Get()) {
        hand->overrideSorting = true;
        hand->sortingOrder = _sortOrder;
    }
    // The first card of the hand, as the card manager built it: the holder's
    // first child may be something else than a card.
    const CardManager* cards = _cardManager.Get();
    UI::ActiveCard* card = cards && !cards->Cards().empty() ? cards->Cards().front().Get() : nullptr;
    if (!card) {
        DebugX::Error(gameObject()->Path() + ": TutorialMode: the hand has no card to point at; the card lesson is skipped");
        TutorialState::Next(*_activeCardTutorial);
        co_return;
    }
    _highlightedCard = card;
    _isGoldChanged = false;
    card->OnCardClick.AddListener<&TutorialMode::OnActiveCardClicked>(this);

    LiftFinger(true);
    if (const auto* rect = card->gameObject()->Get<Engine::UIRect>()) {
        PointFingerAt(rect->ScreenCenter(), kCardImagePosition, kCardImageRotation);
        // The mana bar is lit with the hand: the hint stays clear of both.
        Engine::UISystem::Get().Layout();
        Engine::Rect lit = ScreenBounds(*rect);
        const Engine::Canvas* bar = _manaBarCanvas.Get();
        if (const auto* barRect = bar ? bar->gameObject()->Get<Engine::UIRect>() : nullptr) {
            const Engine::Rect b = ScreenBounds(*barRect);
            lit = Engine::Rect::MinMax(glm::min(lit.min(), b.min()), glm::max(lit.max(), b.max()));
        }
        PlaceHintBeside(lit, true);
    }
    _fingerLoop = TapLoop();
    while (!_isGoldChanged) co_await Engine::NextFrame{};

    LiftFinger(false);
    if (UI::ActiveCard* clicked = _highlightedCard.Get()) clicked->OnCardClick.RemoveListener<&TutorialMode::OnActiveCardClicked>(this);
    StopFinger();
    TutorialState::Next(*_activeCardTutorial);
}

void TutorialMode::EndActiveCardTutorial() {
    ResetToDefaultStateGame();
    UnlockTap();
    SetCanDrag(true);
    _upgradePanelTutorial->Start();
    BrightkeepEvents::OnActiveCardTutorial();
}

// ---- lesson 4: the upgrade screen ----------------------------------------------------------------------

void TutorialMode::StartUpgradePanelTutorial() { StartRoutine(StartUpgradePanelRoutine()); }

// Waits for gems only. The screen does not matter here, because the lesson points at a tab and not
// at the battlefield.
Engine::Routine TutorialMode::StartUpgradePanelRoutine() {
    while (Gems() < kUpgradePanelLessonGems) co_await Engine::NextFrame{};
    TutorialState::Next(*_upgradePanelTutorial);
}

void TutorialMode::ExecuteUpgradePanelTutorial() {
    BeginLesson(_upgradePanelTutorialText);
    LockTap();
    SetCanDrag(false);
    StartRoutine(ExecuteUpgradeRoutine());
}

Engine::Routine TutorialMode::ExecuteUpgradeRoutine() {
    UI::GlobalCanvasController* canvases = _globalCanvasController.Get();
    const UI::SharedPanels::CanvasSwitchPanel* tabs = canvases ? canvases->CanvasSwitchPanel() : nullptr;
    const Engine::Button* button = tabs ? tabs->UpgradeButton() : nullptr;
    if (!button || !canvases->GetCanvas(CanvasType::Upgrade)) {
        // Without the tab and its screen the lesson cannot be done; a frozen game would be worse.
        DebugX::Error(gameObject()->Path() + ": TutorialMode: field \"_globalCanvasController\" has no " +
                      (button ? "upgrade canvas" : "upgrade tab button") + "; the upgrade lesson is skipped");
        TutorialState::Next(*_upgradePanelTutorial);
        co_return;
    }
    // Wherever the tab bar is laid out: the tab's own rectangle as this frame places it.
    Engine::UISystem::Get().Layout();
    const auto* tabRect = button->gameObject()->Get<Engine::UIRect>();
    const Engine::Vector3 pivot = button->transform().position();
    const Engine::Vector2 at = tabRect ? ScreenBounds(*tabRect).center() : Engine::Vector2(pivot.x, pivot.y);
    LiftAboveOverlay(*button->gameObject());
    LiftFinger(true);
    PointFingerAt(at, kTabImagePosition, kTabImageRotation);
    if (tabRect) PlaceHintBeside(ScreenBounds(*tabRect), true);
    _fingerLoop = TapLoop();
    while (canvases && canvases->GetCurrentCanvas() != CanvasType::Upgrade) {
        co_await Engine::NextFrame{};
        canvases = _globalCanvasController.Get();
    }
    LiftFinger(false);
    StopFinger();
    TutorialState::Next(*_upgradePanelTutorial);
}

void TutorialMode::EndUpgradePanelTutorial() {
    ResetToDefaultStateGame();
    UnlockTap();
    SetCanDrag(true);
    BrightkeepEvents::OnUpgradePanelTutorial();
}

// ---- views ------------------------------------------------------------------------------------------------

TutorialMode::Lesson TutorialMode::TaughtLesson() const noexcept {
    // The lessons follow one another, so the order of these checks does not matter. Between
    // lessons, while the next waits for its condition, the answer is None.
    if (IsTeaching(_tapTutorial)) return Lesson::Tap;
    if (IsTeaching(_mergeTutorial)) return Lesson::Merge;
    if (IsTeaching(_activeCardTutorial)) return Lesson::ActiveCard;
    if (IsTeaching(_upgradePanelTutorial)) return Lesson::UpgradePanel;
    return Lesson::None;
}

// A skipped lesson also reaches its end state and counts as finished.
bool TutorialMode::IsFinished() const noexcept {
    return IsEnded(_tapTutorial) && IsEnded(_mergeTutorial) && IsEnded(_activeCardTutorial) && IsEnded(_upgradePanelTutorial);
}

TutorialFinger* TutorialMode::Finger() const { return _tutorialFinger.Get(); }
Tutorial::TutorialHintText* TutorialMode::HintText() const { return _tutorialHintText.Get(); }
Engine::CanvasGroup* TutorialMode::Overlay() const { return _tutorialHolderCanvasGroup.Get(); }
UI::ActiveCard* TutorialMode::HighlightedCard() const { return _highlightedCard.Get(); }

void TutorialMode::RegisterFields(Engine::TypeBuilder<TutorialMode>& t) {
    t.Field("_isTutorialMode", &TutorialMode::_isTutorialMode)
        .Field("_isHintTextEnabled", &TutorialMode::_isHintTextEnabled)
        .Field("_tutorialHolderCanvasGroup", &TutorialMode::_tutorialHolderCanvasGroup)
        .Field("_darkBackgroundImage", &TutorialMode::_darkBackgroundImage)
        .Field("_tutorialFinger", &TutorialMode::_tutorialFinger)
        .Field("_tutorialHintText", &TutorialMode::_tutorialHintText)
        .Field("_globalCanvasController", &TutorialMode::_globalCanvasController)
        .Field("_cardsCarouselCanvas", &TutorialMode::_cardsCarouselCanvas)
        .Field("_cardsHolder", &TutorialMode::_cardsHolder)
        .Field("_manaBarCanvas", &TutorialMode::_manaBarCanvas)
        .Field("_sortOrder", &TutorialMode::_sortOrder, Engine::Range{0, 30000}, "sorting order")
        .Field("_tapTutorialText", &TutorialMode::_tapTutorialText)
        .Field("_mergeTutorialText", &TutorialMode::_mergeTutorialText)
        .Field("_activeCardTutorialText", &TutorialMode::_activeCardTutorialText)
        .Field("_upgradePanelTutorialText", &TutorialMode::_upgradePanelTutorialText);
}

BK_REGISTER_TYPE(TutorialMode, "TutorialMode") { TutorialMode::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
