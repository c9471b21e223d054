// The debug canvas of a running battle, loaded from content: its steppers
// change the match's settings and the saved wave limit, its map variants
// switch the scenery (and the paths round it), and it reports what it cannot
// reach. The castle buttons are played through the real boot in the story at
// the end.
#include <gtest/gtest.h>

#include <string>

#include "TapBattleScreens.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavSurface.h"
#include "engine/physics/Collider.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "game/app/Boot.h"
#include "game/app/GlobalManager.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/spawning/InputManager.h"
#include "game/ui/GlobalCanvasController.h"
#include "game/ui/debug/DebugPanel.h"
#include "game/ui/debug/DebugScenePanel.h"

namespace {

using namespace Corvalis::Scripts;
using CanvasType = UI::GameplayPanels::CanvasType;
using Utils::PrefsCenter;

// Root of the lookups below: steppers, arrows and buttons are named relative to it, as in
// "MaxWaves/Left".
constexpr const char* kPanel = "HUD/Debug/Panel";

// Fixture for a battle with its debug panel. Tests store their preferences first, then call
// LoadBattle, then OpenDebug, because the match takes the saved limit as it loads and the panel
// takes its labels from the match on its first frame. After that they press arrows by path and
// compare three places: the label, the running match and the store.
class DebugPanelTest : public Testing::TapBattleScreens {
protected:
    // The tap battle after its set-up, with the settings asset as the content authors it.
    void LoadBattle() {
        LoadTapBattle();
        // Needs the match that the load has just made, and comes before the panel opens, so its
        // labels start from known values: 5 waves and 5.0 seconds.
        Match().SetMaxWavesIncrement(5);
        Match().SetMergeTime(5);
        h.world.StepFrames(2);
    }
    // As the upward swipe does; the panel sets itself up on its first frame.
    void OpenDebug() {
        // A failed assert here leaves just this helper; the test that called it carries on and
        // fails at its next check.
        ASSERT_TRUE(UI::GlobalCanvasController::Instance()->ShowCanvas(CanvasType::Debug));
        h.world.StepFrames(1);
    }
    Managers::GameplayManager& Match() { return *Managers::GameplayManager::Instance(); }
    // A stepper that is missing yields a text no test expects, so the comparison fails with a
    // readable message and not with a crash.
    std::string Label(const std::string& stepper) {
        const Engine::SceneObject* value = h.world.Find(std::string(kPanel) + "/" + stepper + "/Value");
        return value ? value->Get<Engine::Text>()->text : "(no label)";
    }
    // Clicks an arrow ("MaxWaves/Left") `times` times.
    void Press(const std::string& arrow, int times = 1) {
        for (int i = 0; i < times; ++i) ASSERT_TRUE(ui.Click(std::string(kPanel) + "/" + arrow)) << arrow;
    }
    [[nodiscard]] bool Errored(const std::string& text) const { return h.log.Contains(text); }
    // An arrow that would change nothing is switched off.
    bool Off(const std::string& arrow) {
        // A missing button fails here by itself and returns false; without that expectation, a
        // check that the arrow is not off would pass on a button that does not exist.
        const Engine::Button* b = ui.FindButton(std::string(kPanel) + "/" + arrow);
        EXPECT_TRUE(b) << arrow;
        return b && !b->interactable;
    }
};

TEST_F(DebugPanelTest, TheWaveStepperChangesTheMatchAndTheSavedLimitAndStopsAtFive) {
    // Both preferences are stored before the load. Set later, they would leave the match with the
    // limit it had already read.
    PrefsCenter::SetTutorialPassed(true);
    PrefsCenter::SetMaxWave(6);
    LoadBattle();
    OpenDebug();
    EXPECT_EQ(Label("MaxWaves"), "6") << "the match's limit, read from the saved one";
    EXPECT_FALSE(Managers::InputManager::Instance()->CanTap()) << "no taps reach the field behind the panel";

    Press("MaxWaves/Left");
    EXPECT_EQ(Match().MaxWaves(), 5);
    EXPECT_EQ(PrefsCenter::MaxWave(), 5);
    EXPECT_EQ(Label("MaxWaves"), "5");
    EXPECT_TRUE(Off("MaxWaves/Left")) << "five is the floor";
    EXPECT_EQ(PrefsCenter::MaxWave(), 5);
    // Three steps up from the floor, 5 to 8, which also shows that the left arrow comes back to
    // life once there is room below.
    Press("MaxWaves/Right", 3);
    EXPECT_FALSE(Off("MaxWaves/Left"));
    EXPECT_EQ(Match().MaxWaves(), 8);
    EXPECT_EQ(PrefsCenter::MaxWave(), 8);
    EXPECT_EQ(Label("MaxWaves"), "8");

    // Closed, the battle canvas takes taps again and its counter shows the new limit.
    ASSERT_TRUE(ui.Click(std::string(kPanel) + "/CloseButton"));
    EXPECT_EQ(UI::GlobalCanvasController::Instance()->GetCurrentCanvas(), CanvasType::Gameplay);
    EXPECT_TRUE(Managers::InputManager::Instance()->CanTap());
    // The counter is a text of the battle canvas, which gets a frame to take over the new limit.
    h.world.StepFrames(1);
    EXPECT_EQ(h.world.Find("HUD/Battle/Wave/Counter")->Get<Engine::Text>()->text, "Wave 1 / 8");
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
}

TEST_F(DebugPanelTest, InTheTutorialTheWaveArrowsStoreNothing) {
    // Nine differs from the tutorial's three and from the four reached below, so a write by the
    // panel could not go unnoticed.
    PrefsCenter::SetMaxWave(9);
    LoadBattle();
    ASSERT_FALSE(Match().IsTutorialPassed());
    OpenDebug();
    EXPECT_EQ(Label("MaxWaves"), "3");

    EXPECT_TRUE(Off("MaxWaves/Left")) << "under five the arrow does nothing";
    EXPECT_EQ(Label("MaxWaves"), "3");
    EXPECT_EQ(PrefsCenter::MaxWave(), 9);
    // The floor of five binds the left arrow alone: from three, the right one still steps to four.
    Press("MaxWaves/Right");
    EXPECT_EQ(Match().MaxWaves(), 4) << "the running match takes it";
    EXPECT_EQ(PrefsCenter::MaxWave(), 9) << "the saved limit is not the tutorial's";
}

TEST_F(DebugPanelTest, TheIncrementStepperStopsAtOneAndIsNotSaved) {
    LoadBattle();
    OpenDebug();
    EXPECT_EQ(Label("WaveIncrement"), "5");
    // A snapshot of the whole store, taken after the panel has opened, so a write under whatever
    // key by the arrows below would make the final comparison fail.
    const auto stored = Engine::StoredSettings::AllEntries();
    Press("WaveIncrement/Right");
    EXPECT_EQ(Match().MaxWavesIncrement(), 6);
    EXPECT_EQ(Label("WaveIncrement"), "6");
    // Five presses from six end exactly on the floor of one.
    Press("WaveIncrement/Left", 5);
    EXPECT_EQ(Match().MaxWavesIncrement(), 1);
    EXPECT_EQ(Label("WaveIncrement"), "1");
    EXPECT_TRUE(Off("WaveIncrement/Left")) << "one is the floor";
    EXPECT_EQ(Engine::StoredSettings::AllEntries(), stored);
}

TEST_F(DebugPanelTest, TheMergeIntervalStepsByATenthDownToATenthAndPacesTheMergeTick) {
    LoadBattle();
    int ticks = 0;
    Match().OnMergeValid.AddListener(nullptr, [&ticks] { ++ticks; });
    OpenDebug();
    EXPECT_EQ(Label("MergeTime"), "5.0");

    // Forty steps of a tenth bring 5.0 down to 1.0. The steps add up in floating point, so the
    // value is later compared with a tolerance while the label is compared as text.
    Press("MergeTime/Left", 40);
    EXPECT_EQ(Label("MergeTime"), "1.0");
    // Cleared after the presses, which may themselves let frames pass, so the count covers the new
    // interval alone.
    ticks = 0;
    // Slightly over four intervals of one second. One tick either way is allowed, because a wait
    // may already be partly over when the count starts.
    h.world.StepSeconds(4.05);
    EXPECT_NEAR(ticks, 4, 1) << "the tick reads its interval every frame";

    Press("MergeTime/Left", 9);
    EXPECT_EQ(Label("MergeTime"), "0.1");
    EXPECT_NEAR(Match().MergeTime(), 0.1f, 1e-4f);
    EXPECT_TRUE(Off("MergeTime/Left")) << "a tenth is the floor";
    EXPECT_EQ(Label("MergeTime"), "0.1");
    EXPECT_NEAR(Match().MergeTime(), 0.1f, 1e-4f);
    ticks = 0;
    // Ten ticks would be ideal, but a tick waits for a frame. At sixty frames a second, an
    // interval that takes seven frames in place of six gives eight, hence nine with a margin of
    // two.
    h.world.StepSeconds(1.0);
    EXPECT_NEAR(ticks, 9, 2) << "about ten a second, at the frame's grain";

    Press("MergeTime/Right", 2);
    EXPECT_EQ(Label("MergeTime"), "0.3");
}

TEST_F(DebugPanelTest, MapVariantsWrapRightStayLeftAndReshapeThePaths) {
    LoadBattle();
    // Three layouts; the second puts a block where the first leaves the field open.
    Engine::SceneObject* variants = h.world.CreateObject(UI::DebugUI::DebugPanel::kMapVariantsObject);
    // The order of creation is the order of the numbers: Open is variant 1, Block 2, Open2 3. They
    // must exist before the panel opens, since it sets itself up on its first frame.
    for (const char* name : {"Open", "Block", "Open2"}) h.world.CreateObject(name, &variants->transform());
    Engine::SceneObject* block = variants->children()[1].get();
    block->transform().localPosition = {0, 0, 4};
    // With the object at z 4, the box covers x from -3 to 3 and z from 1 to 7, standing on the
    // ground; the point (0, 0, 4) probed below is its middle.
    auto* box = block->AddComponent<Engine::BoxCollider>();
    box->center = {0, 1, 0};
    box->size = {6, 2, 6};
    auto* surface = h.world.FindFirst<Engine::NavSurface>();
    ASSERT_TRUE(surface);
    // Built while all three variants are active, so the probed point starts blocked. When it turns
    // walkable later, the panel must have rebuilt the paths.
    surface->BuildNavMesh();
    ASSERT_FALSE(surface->IsWalkable({0, 0, 4})) << "every variant starts active";

    OpenDebug();
    // One digit per variant in child order, so "010" means the second alone is active; a single
    // comparison catches both a missing and an extra one.
    const auto active = [&] {
        std::string shown;
        for (const auto& v : variants->children()) shown += v->activeFlag() ? "1" : "0";
        return shown;
    };
    EXPECT_EQ(Label("MapVariant"), "1");
    EXPECT_EQ(active(), "100") << "exactly one variant is active";
    EXPECT_TRUE(surface->IsWalkable({0, 0, 4})) << "the paths follow the variant";

    EXPECT_TRUE(Off("MapVariant/Left")) << "the first layout is the floor";
    EXPECT_FALSE(Off("MapVariant/Right")) << "right wraps round";
    EXPECT_EQ(Label("MapVariant"), "1");
    EXPECT_EQ(active(), "100");
    struct Step {
        const char* label;
        const char* active;
        bool blocked;
    };
    // Right goes 1, 2, 3 and back to 1. The block stands in the second layout, so the point closes
    // on the first press and opens again on the second.
    for (const Step& s : {Step{"2", "010", true}, Step{"3", "001", false}, Step{"1", "100", false}}) {
        Press("MapVariant/Right");
        EXPECT_EQ(Label("MapVariant"), s.label);
        EXPECT_EQ(active(), s.active) << s.label;
        EXPECT_EQ(surface->IsWalkable({0, 0, 4}), !s.blocked) << s.label;
    }
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
}

TEST_F(DebugPanelTest, WithoutTheGlobalManagerTheButtonsReportIt) {
    LoadBattle();
    OpenDebug();
    for (const char* button : {"RestartButton", "Scenes/MainCastle", "Scenes/StoneCastle", "Scenes/IceCastle"}) {
        SCOPED_TRACE(button);
        // Reset for each button, so each has to report exactly one error of its own. The text
        // check searches the whole log and could be met by an earlier button's message.
        Engine::Log::ResetErrorCount();
        ASSERT_TRUE(ui.Click(std::string(kPanel) + "/" + button));
        EXPECT_EQ(Engine::Log::ErrorCount(), 1);
        EXPECT_TRUE(Errored("Couldn't get GlobalManager reference"));
    }
    // The history still ends with the battle: a button that cannot reach the manager must not load
    // a scene by another way.
    EXPECT_EQ(h.world.sceneHistory().back(), "TapBattle");
}

TEST_F(DebugPanelTest, WithoutAMatchManagerOnlyRestartAndCloseAreWired) {
    LoadBattle();
    h.world.Destroy(&Match());
    // The destroyed manager is gone after this frame. That has to happen before the panel opens,
    // because the panel looks for the match as it sets itself up.
    h.world.StepFrames(1);
    ASSERT_FALSE(Managers::GameplayManager::Instance());
    // Clears what the removal may have logged, so the single error counted below belongs to the
    // panel.
    Engine::Log::ResetErrorCount();
    OpenDebug();
    EXPECT_TRUE(Errored("Couldn't get GameplayManager reference"));
    EXPECT_EQ(Engine::Log::ErrorCount(), 1);

    Press("MaxWaves/Right");
    EXPECT_EQ(Label("MaxWaves"), "5") << "the label as authored: nothing listens";
    ASSERT_TRUE(ui.Click(std::string(kPanel) + "/CloseButton"));
    EXPECT_EQ(UI::GlobalCanvasController::Instance()->GetCurrentCanvas(), CanvasType::Gameplay);
}

TEST(DebugScenePanel, ATypeWithoutAButtonIsReportedAndAttachesNothing) {
    Testing::Harness h;
    Engine::Log::ResetErrorCount();
    h.world.CreateScene("Test");
    auto* panel = h.world.CreateObject("Scenes")->AddComponent<UI::DebugUI::DebugScenePanel>();
    int clicks = 0;
    const auto listener = Engine::UIEvent<>::Listener::Lambda(nullptr, [&clicks] { ++clicks; });
    // A value outside the known buttons; the same number has to appear in the message.
    const auto unknown = static_cast<UI::DebugUI::DebugScenePanel::SceneButtonType>(7);

    panel->SubscribeOnButtonClick(unknown, listener);
    EXPECT_TRUE(h.log.Contains("7 is not supported"));
    EXPECT_EQ(Engine::Log::ErrorCount(), 1);
    panel->UnsubscribeOnButtonClick(unknown, listener);
    EXPECT_EQ(Engine::Log::ErrorCount(), 2) << "the same selection and message to detach";
    // A known type whose button is not authored is no error: there is nothing to attach to.
    panel->SubscribeOnButtonClick(UI::DebugUI::DebugScenePanel::SceneButtonType::Stone, listener);
    EXPECT_EQ(Engine::Log::ErrorCount(), 2);
    EXPECT_EQ(clicks, 0);
}

// From the ice castle, through the real boot and global manager, the castle
// buttons open each battle in turn, and restart loads the current one again,
// each from a paused battle into a running one; every castle has map variants
// of its own to switch.
TEST(DebugPanelScenes, TheCastleButtonsLoadTheirBattlesAndRestartReloads) {
    // Declared before the harness, so it is destroyed after it, and the cache directory outlives
    // the world that loads through it.
    Testing::TempDir cache;
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    Engine::Log::ResetErrorCount();
    Engine::ContentDatabase::Install(h.world);
    Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
    // Written once the store is open and before the boot runs, which then settles in the ice
    // castle below.
    PrefsCenter::SetTutorialPassed(true);
    ASSERT_TRUE(h.world.LoadSceneNow("Boot", Engine::LoadSceneMode::Single));
    ApplicationCore::GlobalManagersLoader::OnApplicationLoad();

    const auto active = [&h] {
        const Engine::Scene* s = h.world.GetActiveScene();
        return s ? s->name() : std::string();
    };
    // The scene's name alone is not enough: the global manager must have finished loading and the
    // canvas controller must exist, since the clicks that follow go through it. Waiting in real
    // time leaves room for loading that does not advance with stepped frames.
    const auto settled = [&](const std::string& scene) {
        return h.StepUntilInRealTime([&] {
            auto* manager = Managers::GlobalManager::Instance();
            return active() == scene && manager && !manager->IsLoading() && UI::GlobalCanvasController::Instance();
        });
    };
    ASSERT_TRUE(settled("G_Ice_Castle"));
    Engine::UITestDriver ui(h.world);
    struct Jump {
        const char* button;
        const char* scene;
    };
    // Restart comes right after the stone castle and expects the same scene again; the ice castle
    // is left for last, so reaching it is a change from where the loop stands.
    for (const Jump& j : {Jump{"Scenes/MainCastle", "G_Main_Castle"}, Jump{"Scenes/StoneCastle", "G_Stone_Castle"},
                          Jump{"RestartButton", "G_Stone_Castle"}, Jump{"Scenes/IceCastle", "G_Ice_Castle"}}) {
        SCOPED_TRACE(j.button);
        h.world.StepFrames(2);
        // From a paused battle: the next one runs all the same.
        ASSERT_TRUE(ui.Click("HUD/Battle/Pause/PauseButton"));
        ASSERT_EQ(Engine::Time::timeScale, 0.0f);
        ASSERT_TRUE(UI::GlobalCanvasController::Instance()->ShowCanvas(CanvasType::Debug));
        h.world.StepFrames(1);
        // Each castle authors layouts of its own, the first one shown.
        const Engine::SceneObject* variants = h.world.Find(UI::DebugUI::DebugPanel::kMapVariantsObject);
        // Looked up anew in each round, since the jump at its end replaces the scene and its
        // objects. Two layouts are the least with which the right arrow can show a change.
        ASSERT_TRUE(variants && variants->children().size() >= 2);
        EXPECT_TRUE(variants->children()[0]->activeFlag());
        ASSERT_TRUE(ui.Click(std::string(kPanel) + "/MapVariant/Right"));
        EXPECT_FALSE(variants->children()[0]->activeFlag());
        EXPECT_TRUE(variants->children()[1]->activeFlag());
        const size_t loadsBefore = h.world.sceneHistory().size();
        ASSERT_TRUE(ui.Click(std::string(kPanel) + "/" + j.button));
        // Needed above all for restart: the stone castle is already active, so settled could hold
        // at once on the old battle. A longer history proves that a new load took place.
        ASSERT_TRUE(h.StepUntilInRealTime([&] { return h.world.sceneHistory().size() > loadsBefore; }));
        ASSERT_TRUE(settled(j.scene));
        EXPECT_EQ(Managers::GlobalManager::Instance()->CurrentGameplayScene().SceneName, j.scene);
        EXPECT_EQ(Engine::Time::timeScale, 1.0f);
        EXPECT_FALSE(Engine::Time::IsFrozen());
    }
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
}

}  // namespace
