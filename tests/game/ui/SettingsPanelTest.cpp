// The settings panels of the main menu and the pause screen: the same
// controls on both. Dragging a volume slider stores the volume at once and
// the mixer's group follows in the same frame; the multisampling button steps
// Auto, Off, On and back; the reduced-shake button turns the stored flag on
// and off; a panel opened again shows what is stored.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Harness.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITestDriver.h"
#include "game/managers/cards/CardManager.h"
#include "game/ui/settings/GameSettings.h"

namespace {

using Corvalis::Scripts::UI::GameSettings;

// Parameter of the suite: the tests are written once and take what differs between the two panels
// from here, the way in and the object paths.
struct Screen {
    const char* name;
    std::function<void(Testing::Harness&, Engine::UITestDriver&)> open;  // loads the scene and shows the panel
    const char* controls;  // the settings controls' root
    const char* back;      // the panel's back button
    const char* backTo;    // what the back button shows again
};

// Loads two scenes one after the other, both with Single. Returns void because gtest's ASSERT_
// macros need that in a helper.
void OpenMainMenuSettings(Testing::Harness& h, Engine::UITestDriver& ui) {
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single, &error)) << error;
    ASSERT_TRUE(h.world.LoadSceneNow("MainMenu", Engine::LoadSceneMode::Single, &error)) << error;
    h.world.StepFrames(2);
    ASSERT_TRUE(ui.Click("Menu/Main/SettingsButton"));
}

void OpenPauseSettings(Testing::Harness& h, Engine::UITestDriver& ui) {
    using Corvalis::Scripts::Managers::CardManager;
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single, &error)) << error;
    // The battle builds its hand over some frames, so the pause button is pressed only once the
    // manager exists and holds its four cards.
    ASSERT_TRUE(h.StepUntil([] { return CardManager::Instance() && CardManager::Instance()->Cards().size() == 4; }, 120));
    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/PauseButton"));
    ASSERT_TRUE(ui.Click("HUD/Battle/Pause/Overlay/SettingsButton"));
    // Relies on Find giving null for an object that is hidden, not only for one that does not
    // exist.
    EXPECT_EQ(h.world.Find("HUD/Battle/Pause/Overlay"), nullptr) << "the settings take the overlay's place";
}

// The names become part of the test names, and "MainMenu" is also compared as text in the
// reopening test to choose the settings button. Renaming it there or here alone sends that test to
// the wrong button.
const Screen kScreens[] = {
    {"MainMenu", &OpenMainMenuSettings, "Menu/Settings/Settings", "Menu/Settings/BackButton", "Menu/Main"},
    {"PauseScreen", &OpenPauseSettings, "HUD/Battle/Pause/SettingsPanel/Settings", "HUD/Battle/Pause/SettingsPanel/BackButton",
     "HUD/Battle/Pause/Overlay"},
};

class SettingsPanel : public ::testing::TestWithParam<Screen> {
protected:
    // Member order matters: ui is built from h.world, so h must come before it. Destruction runs
    // backwards, so the cache directory outlasts the harness.
    Testing::TempDir cache;
    Testing::Harness h;
    Engine::UITestDriver ui{h.world};
    // Borrowed from the world's audio system, set in SetUp and valid as long as h lives.
    Engine::AudioMixer* mixer = nullptr;

    void SetUp() override {
        // The store is opened on the harness's own data directory before the content is installed
        // or a scene loaded, so whatever reads settings from then on reads this store.
        Engine::StoredSettings::Open(h.dataDir.path());
        // The count is global; starting at zero makes the ErrorCount checks at the end of the
        // tests speak of this test alone.
        Engine::Log::ResetErrorCount();
        Engine::AssetLoaderSystem::Get().SetCacheDir(cache.path());
        Engine::ContentDatabase::Install(h.world);
        mixer = &h.world.GetSystem<Engine::AudioSystem>().mixer();
    }
    // Runs before the members are destroyed, so the store is closed while its directory's owner,
    // h, still exists.
    void TearDown() override { Engine::StoredSettings::Close(); }

    // For the main menu, "Music/Slider" becomes "Menu/Settings/Settings/Music/Slider".
    std::string Path(const char* child) const { return std::string(GetParam().controls) + "/" + child; }
    // A missing object or text yields a message with the path in place of a null access, so the
    // failed comparison tells which label was not there.
    std::string Label(const std::string& path) {
        Engine::SceneObject* o = h.world.Find(path);
        return o && o->Get<Engine::Text>() ? o->Get<Engine::Text>()->text : "(no label at " + path + ")";
    }
    float Db(const char* parameter) const {
        // A value none of the checks accept: if GetFloat leaves db alone, the comparison fails
        // visibly instead of passing on a plausible 0.
        float db = 1234;
        mixer->GetFloat(parameter, db);
        return db;
    }
    // Drags a slider's handle to the middle of its track, or past its start (the screen's left edge).
    void DragSlider(const std::string& slider, bool toMiddle) {
        Engine::SceneObject* track = h.world.Find(slider);
        ASSERT_NE(track, nullptr) << slider;
        Engine::SceneObject* handle = h.world.Find(slider + "/Handle");
        ASSERT_NE(handle, nullptr);
        // The drag starts on the handle, wherever the current value has put it, and keeps its
        // height; only x changes.
        const Engine::Vector2 from = ui.ScreenCenter(*handle);
        ui.Drag(from, {toMiddle ? ui.ScreenCenter(*track).x : 0.0f, from.y}, 8);
    }
};

TEST_P(SettingsPanel, VolumeSlidersStoreAtOnceAndMoveTheirMixerGroup) {
    GetParam().open(h, ui);
    EXPECT_EQ(Label(Path("Music/Value")), "100%");
    // The store's key and the mixer's parameter are separate fields because they differ for sound:
    // "SoundVolume" is stored, "SFXVolume" is driven.
    struct Case {
        const char* slider;
        const char* key;
        const char* parameter;
        const char* value;
    };
    for (const Case& c : {Case{"Music/Slider", "MusicVolume", "MusicVolume", "Music/Value"},
                          Case{"Sound/Slider", "SoundVolume", "SFXVolume", "Sound/Value"}}) {
        SCOPED_TRACE(c.slider);
        DragSlider(Path(c.slider), true);
        // The default of -1 tells a key never written from a stored 0, which matters most after
        // the second drag.
        const int stored = Engine::StoredSettings::GetInt(c.key, -1);
        // The middle of the track is only held to a range of 36 to 64; the checks below then use
        // the percentage that was really stored.
        EXPECT_GT(stored, 35);
        EXPECT_LT(stored, 65);
        EXPECT_FLOAT_EQ(Db(c.parameter), GameSettings::VolumeDecibels(stored)) << "heard at once";
        // The line above compares the mixer with VolumeDecibels itself, so this one adds a bound
        // that does not depend on it. On the square law even 64% gives about -7.8 dB, well under
        // -3.
        EXPECT_LT(Db(c.parameter), -3.0f);
        EXPECT_EQ(Label(Path(c.value)), std::to_string(stored) + "%");

        DragSlider(Path(c.slider), false);  // past the start: silence
        EXPECT_EQ(Engine::StoredSettings::GetInt(c.key, -1), 0);
        EXPECT_EQ(Db(c.parameter), Engine::AudioMixer::kSilentDecibels);
    }
    // Read after both sliders were dragged to zero, so it also shows that moving the sound slider
    // did not bring the music back. Gain is linear here: 0 is silence, 1 full volume.
    EXPECT_EQ(mixer->GroupGain(Engine::MixerGroup::Music), 0.0f);
    EXPECT_EQ(mixer->GroupGain(Engine::MixerGroup::SFX), 0.0f);
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
}

TEST_P(SettingsPanel, MultisamplingStepsThroughItsChoicesAndReducedShakeToggles) {
    GetParam().open(h, ui);
    EXPECT_EQ(Label(Path("Multisampling/Button/Label")), "Auto");
    EXPECT_EQ(Label(Path("ReducedShake/Button/Label")), "Off");
    EXPECT_EQ(Label(Path("MultisamplingNote")), "Applies when the game next starts");
    // Three clicks go once round, from the initial Auto to 1, 2 and back to 0. The last step must
    // write the 0: a key that was merely absent would read as -1.
    for (const auto& [stored, shown] : {std::pair{1, "Off"}, std::pair{2, "On"}, std::pair{0, "Auto"}}) {
        ASSERT_TRUE(ui.Click(Path("Multisampling/Button")));
        EXPECT_EQ(Engine::StoredSettings::GetInt("Multisampling", -1), stored);
        EXPECT_EQ(Label(Path("Multisampling/Button/Label")), shown);
    }
    ASSERT_TRUE(ui.Click(Path("ReducedShake/Button")));
    EXPECT_EQ(Engine::StoredSettings::GetInt("ReducedShake", -1), 1);
    // The raw key and the getter are both checked, so the button and the code that asks
    // GameSettings must agree on key and meaning.
    EXPECT_TRUE(GameSettings::ReducedShake());
    EXPECT_EQ(Label(Path("ReducedShake/Button/Label")), "On");
    ASSERT_TRUE(ui.Click(Path("ReducedShake/Button")));
    EXPECT_EQ(Engine::StoredSettings::GetInt("ReducedShake", -1), 0);
    EXPECT_FALSE(GameSettings::ReducedShake());
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
}

TEST_P(SettingsPanel, ReopenedItShowsWhatIsStoredAndBackLeavesIt) {
    GetParam().open(h, ui);
    ASSERT_TRUE(ui.Click(GetParam().back));
    EXPECT_TRUE(h.world.Find(GetParam().backTo)->activeInTree());
    // Changed elsewhere (the other panel, an earlier run): shown when it opens again.
    GameSettings::SetSoundVolume(30);
    GameSettings::SetReducedShake(true);
    // The panel is reopened with the same last click the open helper makes. Calling the helper
    // again would reload the scene and test a new panel instead.
    const std::string settingsButton =
        std::string(GetParam().name) == "MainMenu" ? "Menu/Main/SettingsButton" : "HUD/Battle/Pause/Overlay/SettingsButton";
    ASSERT_TRUE(ui.Click(settingsButton));
    EXPECT_EQ(Label(Path("Sound/Value")), "30%");
    // The slider works in percent, so 30% is 30 and not 0.3.
    EXPECT_FLOAT_EQ(h.world.Find(Path("Sound/Slider"))->Get<Engine::Slider>()->value(), 30.0f);
    EXPECT_EQ(Label(Path("ReducedShake/Button/Label")), "On");
    // Placing the slider from code must not store some other position on the way, such as the one
    // it had before.
    EXPECT_EQ(Engine::StoredSettings::GetInt("SoundVolume", -1), 30) << "showing the store writes nothing back";
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
}

// The lambda names the instances after the panels; gtest wants such names unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(BothPanels, SettingsPanel, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

// Stands outside the fixture because the store must hold its values before the managers' scene is
// loaded.
TEST(GameSettingsVolumes, PercentMapsToDecibelsOnASquareLawAndStoredVolumesApplyAtBoot) {
    EXPECT_EQ(GameSettings::VolumeDecibels(100), 0.0f);
    // Half volume is a gain of 0.5 × 0.5 = 0.25, and 20 × log10(0.25) is about -12.04 dB.
    EXPECT_NEAR(GameSettings::VolumeDecibels(50), -12.04f, 0.01f);
    EXPECT_EQ(GameSettings::VolumeDecibels(0), Engine::AudioMixer::kSilentDecibels);
    EXPECT_EQ(GameSettings::VolumeDecibels(250), 0.0f) << "clamped";

    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    Engine::StoredSettings::SetInt("MusicVolume", 50);
    // Written straight to the store, past GameSettings, so the value reaches the reading side
    // still out of range.
    Engine::StoredSettings::SetInt("SoundVolume", 400);  // out of range: read as 100
    Engine::ContentDatabase::Install(h.world);
    std::string error;
    ASSERT_TRUE(h.world.LoadSceneNow("GlobalManagers", Engine::LoadSceneMode::Single, &error)) << error;
    Engine::AudioMixer& mixer = h.world.GetSystem<Engine::AudioSystem>().mixer();
    // No volume is set or applied by the test itself, so the 0.25 for 50% must come from
    // installing the content and loading the scene.
    EXPECT_NEAR(mixer.GroupGain(Engine::MixerGroup::Music), 0.25f, 1e-4);
    EXPECT_NEAR(mixer.GroupGain(Engine::MixerGroup::SFX), 1.0f, 1e-4);
    // There is no TearDown here, so the test closes the store itself.
    Engine::StoredSettings::Close();
}

}  // namespace
