// The upward swipe on the battle screens opens the debug canvas, in a
// development build and from the battle canvas only; dragging a warrior
// upward (the merge gesture) never does. Only the battle canvas passes presses
// on to the field's units.
#include <gtest/gtest.h>

#include <string>

#include "CanvasAuthoring.h"
#include "Harness.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Camera.h"
#include "engine/settings/StoredSettings.h"
#include "game/foundations/RunStats.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/placeables/Unit.h"
#include "game/ui/GlobalCanvasController.h"

namespace {

using namespace Corvalis::Scripts;
using CanvasType = UI::GameplayPanels::CanvasType;
using Faction = Placeables::Placeable::Faction;

// Loads the real battle scene as a development build, then feeds touches into the shared input
// system and reads which canvas is current. Each test changes one condition, such as swipe length,
// build kind, current canvas or what lies under the finger.
class BattleSwipe : public ::testing::Test {
protected:
    Testing::Harness h;
    Engine::InputSystem& input = Engine::InputSystem::Get();

    // Read when the fixture is constructed, before SetUp switches the flag on, so TearDown can put
    // the earlier value back.
    bool wasDev = Engine::Platform::IsDevelopmentBuild();

    void SetUp() override {
        Engine::Platform::SetDevelopmentBuild(true);  // the tester's build, where the swipe opens the tuning screen
        // Settings are kept in the harness's own data directory and closed in TearDown, while the
        // harness still exists.
        Engine::StoredSettings::Open(h.dataDir.path());
        ApplicationCore::RunStats::Reset();
        Engine::ContentDatabase::Install(h.world);
        std::string error;
        // A failure here skips the test body, but TearDown still runs and restores the build flag.
        ASSERT_TRUE(h.world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single, &error)) << error;
        // The hand counts as ready once four cards are dealt. The manager is tested first because
        // it may not exist in the early steps.
        ASSERT_TRUE(h.StepUntil([] { return Managers::CardManager::Instance() && Managers::CardManager::Instance()->Cards().size() == 4; },
                                120));
        h.world.StepFrames(2);
    }
    void TearDown() override {
        Engine::StoredSettings::Close();
        Engine::Platform::SetDevelopmentBuild(wasDev);
    }

    UI::GlobalCanvasController& Canvases() { return *UI::GlobalCanvasController::Instance(); }
    static Engine::Vector2 ScreenPointOf(const Engine::Vector3& world) {
        // The camera returns three components; a touch needs just x and y.
        const Engine::Vector3 s = Engine::Camera::main()->ScreenPointOf(world);
        return {s.x, s.y};
    }
    // Press at `from`, move up by `up` pixels in `frames` steps, release.
    void SwipeUp(Engine::Vector2 from, float up, int frames = 10) {
        input.Swipe(from, from + Engine::Vector2(0, up), frames);
        // Three steps beyond the movement leave time for the release to be handled and the canvas
        // to change before the caller checks.
        h.world.StepFrames(frames + 3);
    }
};

// Pins the threshold from both sides: 20 px upward must leave the battle canvas in place, 21 px
// must open the debug canvas. The travel is made in one step, so the length is exact.
TEST_F(BattleSwipe, AnUpwardSwipeOpensTheDebugCanvasAndAShortOneDoesNot) {
    Engine::SceneObject* battle = h.world.Find("HUD/Battle");
    Engine::SceneObject* debug = Canvases().GetCanvas(CanvasType::Debug)->gameObject();
    ASSERT_TRUE(battle);
    const Engine::Vector2 field = ScreenPointOf({0, 0, 8});  // the opponent's half: a press only flashes it
    SwipeUp(field, 20, 1);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Gameplay) << "20 px is no swipe";
    input.Swipe(field, field + Engine::Vector2(20, 20), 1);
    h.world.StepFrames(4);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Gameplay) << "equal travel both ways is no swipe";

    SwipeUp(field, 21, 1);
    ASSERT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Debug);
    EXPECT_TRUE(debug->activeFlag());
    EXPECT_FALSE(battle->activeFlag());
    EXPECT_FALSE(Managers::InputManager::Instance()->CanTap()) << "the battlefield is locked behind it";
}

TEST_F(BattleSwipe, WithoutADebugCanvasASwipeChangesNothing) {
    // Taken away after the scene has loaded, with the development flag still on, so the swipe
    // itself is recognised and it is the switch of canvas that finds nothing.
    UI::GlobalCanvasControllerAuthoring::SetDebugCanvas(Canvases(), nullptr);
    SwipeUp(ScreenPointOf({0, 0, 8}), 120);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Gameplay);
    EXPECT_TRUE(h.world.Find("HUD/Battle"));
    EXPECT_TRUE(Managers::InputManager::Instance()->CanTap());
    // The message shows that the swipe was noticed and the canvas looked for. Without this check,
    // a swipe that was simply ignored would pass too.
    EXPECT_TRUE(h.log.Contains("Current type: Debug not found!"));
}

TEST_F(BattleSwipe, DraggingAWarriorUpwardKeepsTheBattleCanvas) {
    Managers::GameplayManager& match = *Managers::GameplayManager::Instance();
    // The player's half lies at negative z, opposite the field point at z = 8 that the swipes use.
    input.Tap(ScreenPointOf({0, 0, -8}));  // a warrior for one mana
    h.world.StepFrames(30);
    const std::vector<Placeables::Unit*> units = match.GetCastedUnits(Faction::Player);
    ASSERT_EQ(units.size(), 1u);
    Placeables::Unit& warrior = *units[0];
    // Aims one unit above the warrior's position, so the press lands on its body and not at its
    // feet.
    const Engine::Vector2 at = ScreenPointOf(warrior.transform().position() + Engine::Vector3(0, 1, 0));

    input.PressAt(at);
    // Remembers a drag seen in any of the steps, since the state after the release no longer tells
    // whether there was one.
    bool dragged = false;
    for (int i = 1; i <= 10; ++i) {
        // Ten steps of 10 px make 100 px upward, five times the 20 px that is too short for a
        // swipe, so it is the warrior under the finger that prevents one.
        input.MoveTo(at + Engine::Vector2(0, 10.0f * float(i)));
        h.world.Step();
        dragged = dragged || match.IsDragging();
    }
    input.Release();
    h.world.StepFrames(3);
    EXPECT_TRUE(dragged) << "the press took the warrior and dragged it";
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Gameplay);
    EXPECT_FALSE(h.log.Contains("Swipe UP"));
    EXPECT_TRUE(Managers::InputManager::Instance()->CanTap());

    // The next touch off the unit swipes again.
    SwipeUp(ScreenPointOf({0, 0, 8}), 100);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Debug);
}

TEST_F(BattleSwipe, APlayersBuildNeverOpensTheDebugCanvas) {
    // The scene was loaded with the flag on, so the flag has to count at the time of the swipe and
    // not just at loading.
    Engine::Platform::SetDevelopmentBuild(false);
    SwipeUp(ScreenPointOf({0, 0, 8}), 120);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Gameplay);
    EXPECT_TRUE(Managers::InputManager::Instance()->CanTap());
}

// Places a warrior, covers the battle with the upgrade canvas and tries both gestures, then
// repeats them on the battle canvas. The second half proves that the same touches do work when
// nothing covers the field.
TEST_F(BattleSwipe, BehindAnotherCanvasNeitherTheSwipeNorAPressOnAUnitReachesTheBattle) {
    Managers::GameplayManager& match = *Managers::GameplayManager::Instance();
    input.Tap(ScreenPointOf({0, 0, -8}));
    h.world.StepFrames(30);
    const std::vector<Placeables::Unit*> units = match.GetCastedUnits(Faction::Player);
    ASSERT_EQ(units.size(), 1u);
    Placeables::Unit& warrior = *units[0];
    ASSERT_TRUE(Canvases().ShowCanvas(CanvasType::Upgrade));
    h.world.StepFrames(2);

    const Engine::Vector2 at = ScreenPointOf(warrior.transform().position() + Engine::Vector3(0, 1, 0));
    input.PressAt(at);
    // Moves sideways, so this touch tests the press and the drag without also being an upward
    // swipe.
    input.MoveTo(at + Engine::Vector2(40, 0));
    h.world.StepFrames(3);
    EXPECT_FALSE(warrior.IsPressed()) << "the unit is behind the upgrade screen";
    EXPECT_FALSE(match.IsDragging());
    input.Release();
    h.world.StepFrames(2);

    SwipeUp(ScreenPointOf({0, 0, 8}), 120);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Upgrade) << "the swipe opens the tuning screen from the battle only";

    // Back on the battle both reach it again.
    ASSERT_TRUE(Canvases().ShowCanvas(CanvasType::Gameplay));
    h.world.StepFrames(2);
    // Worked out afresh, as the warrior may have moved since the first press.
    const Engine::Vector2 again = ScreenPointOf(warrior.transform().position() + Engine::Vector3(0, 1, 0));
    input.PressAt(again);
    h.world.StepFrames(2);
    EXPECT_TRUE(warrior.IsPressed());
    // The finger is lifted and the release handled before the swipe, so the swipe starts as a new
    // touch away from the warrior.
    input.Release();
    h.world.StepFrames(2);
    SwipeUp(ScreenPointOf({0, 0, 8}), 120);
    EXPECT_EQ(Canvases().GetCurrentCanvas(), CanvasType::Debug);
}

}  // namespace
