// Effects: the pool's ring of copies, the controller's timing, the collapse
// cinematics, the audio manager's mixes, card markers and the shipped effect templates.
#include <gtest/gtest.h>

#include <filesystem>

#include "AllocationCounter.h"
#include "Harness.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerSnapshot.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Platform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/timeline/TimelineAsset.h"
#include "engine/timeline/TimelinePlayer.h"
#include "game/data/CardDataSO.h"
#include "game/effects/AudioManager.h"
#include "game/effects/CardMarker.h"
#include "game/effects/CinematicsManager.h"
#include "game/effects/ParticleController.h"
#include "game/effects/ParticlePool.h"
#include "game/placeables/Unit.h"
#include "game/spells/BaseAOESpell.h"

namespace {

using Corvalis::Scripts::ParticlePool;
using Corvalis::Scripts::Controllers::ParticleController;
using Corvalis::Scripts::Managers::AudioManager;
using Corvalis::Scripts::Managers::CinematicsManager;
using Faction = Corvalis::Scripts::Placeables::Placeable::Faction;

class Effects : public ::testing::Test {
protected:
    Testing::Harness h;
    std::unique_ptr<Engine::Template> puff;
    // The build flag is global to the process. Its old value is kept here so that TearDown can
    // give it back to the tests that follow.
    bool wasDev = false;

    void SetUp() override {
        wasDev = Engine::Platform::IsDevelopmentBuild();
        Engine::Platform::SetDevelopmentBuild(true);  // the game's channels speak
        h.world.CreateScene("Effects");
        auto root = std::make_unique<Engine::SceneObject>("Puff");
        auto* system = root->AddComponent<Engine::ParticleSystem>();
        // One burst of 12 particles at time 0, so each play adds 12 to the emitted total and the
        // cap of 32 is not reached by a single play.
        system->bursts = {{0, 12}};
        system->maxParticles = 32;
        puff = std::make_unique<Engine::Template>("templates/test/puff.json", std::move(root));
    }
    void TearDown() override { Engine::Platform::SetDevelopmentBuild(wasDev); }

    ParticlePool* MakePool(Engine::Template* effect, int amount) {
        Engine::SceneObject* o = h.world.CreateObject("Pool");
        // The pool builds its copies on activation, so prefab and amount must be set while the
        // object is still inactive. Adding the component to an active object would start it with
        // empty fields.
        o->SetActiveFlag(false);
        auto* pool = o->AddComponent<ParticlePool>();
        pool->effectPrefab = effect;
        pool->amount = amount;
        o->SetActiveFlag(true);
        return pool;
    }
};

TEST_F(Effects, ThePoolPlaysItsCopiesInTurnStartingFromTheSecond) {
    ParticlePool* pool = MakePool(puff.get(), 3);
    ASSERT_EQ(pool->pool.size(), 3u);
    EXPECT_EQ(pool->gameObject()->children().size(), 3u) << "the copies are the pool's children";
    const Engine::Vector3 at[4] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    // The index advances first and then wraps at the size of the pool: from 0 it goes to 1, 2,
    // back to 0 and to 1 again.
    const int expected[4] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        pool->UseParticles(at[i]);
        EXPECT_EQ(pool->currentSystem, expected[i]);
        Engine::ParticleSystem* used = pool->pool[static_cast<size_t>(expected[i])].Get();
        EXPECT_EQ(used->transform().position(), at[i]);
        EXPECT_TRUE(used->isPlaying());
    }
    // Copy 1 was used in the first and fourth round, 2 × 12 = 24. No frame passes between the
    // rounds, so it is restarted while still playing, and the total runs on across plays.
    EXPECT_EQ(pool->pool[1]->totalEmitted(), 24) << "a copy whose turn comes again plays anew";
}

TEST_F(Effects, ThePoolNeverCreatesOrAllocatesOnceMade) {
    ParticlePool* pool = MakePool(puff.get(), 10);
    // One frame runs before the count is taken, so that work done on the first step is not charged
    // to the pool.
    h.world.Step();
    const size_t objects = pool->gameObject()->children().size();
    const long before = Testing::Allocations();
    // 25 uses of 10 copies go round the ring two and a half times, covering both the first play of
    // each copy and its reuse.
    for (int i = 0; i < 25; ++i) pool->UseParticles({static_cast<float>(i), 0, 0});
    // The count is read before any further frame is stepped, so it holds only what UseParticles
    // itself allocated.
    EXPECT_EQ(Testing::Allocations() - before, 0) << "using the pool allocates nothing, first plays included";
    h.world.StepFrames(30);
    EXPECT_EQ(pool->gameObject()->children().size(), objects) << "no copy made or destroyed";
}

TEST_F(Effects, APoolOfBadContentSaysSoAndPlaysWhatItCan) {
    ParticlePool* none = MakePool(nullptr, 3);
    EXPECT_TRUE(none->pool.empty());
    // With no copies there is no index to wrap to, so the pool must return before it picks one.
    none->UseParticles({0, 0, 0});  // nothing to play, nothing breaks
    EXPECT_TRUE(h.log.Contains("field \"effectPrefab\" is empty"));

    // An amount of 0 is reported and still yields one copy, so the effect can play.
    ParticlePool* zero = MakePool(puff.get(), 0);
    EXPECT_EQ(zero->pool.size(), 1u);
    EXPECT_TRUE(h.log.Contains("field \"amount\" is 0"));

    Engine::Template bare("templates/test/bare.json", std::make_unique<Engine::SceneObject>("Bare"));
    ParticlePool* noSystem = MakePool(&bare, 2);
    EXPECT_TRUE(noSystem->pool.empty());
    EXPECT_TRUE(h.log.Contains("carries no ParticleSystem"));
}

TEST_F(Effects, AControllerPlaysItsEffectAndTellsItsLengthOrNothingWithoutOne) {
    Engine::SceneObject* o = h.world.CreateObject("VFX");
    auto* controller = o->AddComponent<ParticleController>();
    // The time stamp is 1 second without any setup. Without an effect, PlayVFX leaves the
    // controller unplayed and its length is 0.
    EXPECT_FLOAT_EQ(controller->TimeStamp(), 1.0f);
    controller->PlayVFX();
    EXPECT_FALSE(controller->IsPlayed());
    EXPECT_FLOAT_EQ(controller->GetVFXDuration(), 0);

    auto* system = o->AddComponent<Engine::ParticleSystem>();
    // The length the controller tells is the system's own duration, so it is set to a value that
    // could not come from a default of 0 or 1.
    system->duration = 1.75f;
    controller->SetEffect(system);
    EXPECT_FLOAT_EQ(controller->GetVFXDuration(), 1.75f);
    controller->PlayVFX();
    EXPECT_TRUE(controller->IsPlayed());
    EXPECT_TRUE(system->isPlaying());
}

TEST_F(Effects, TheCollapseOfThePlayersCastleIsRedAndEveryOtherBlue) {
    Engine::TimelineAsset timeline;
    timeline.duration = 3;
    Engine::SceneObject* o = h.world.CreateObject("Cinematics");
    auto* red = o->AddComponent<Engine::TimelinePlayer>();
    Engine::SceneObject* blueObject = h.world.CreateObject("Blue");
    auto* blue = blueObject->AddComponent<Engine::TimelinePlayer>();
    for (auto* player : {red, blue}) {
        // With autoplay off, a player can only reach the Playing state through the cutscene call
        // being tested.
        player->autoPlay = false;
        player->playableAsset = &timeline;
    }
    auto* cinematics = o->AddComponent<CinematicsManager>();
    cinematics->redCastleCollapse = red;
    cinematics->blueCastleCollapse = blue;

    // Only the Player faction selects the red timeline. None stands for the other factions here
    // and falls to the blue one.
    cinematics->PlayCollapseCutscene(Faction::None);
    EXPECT_EQ(blue->state(), Engine::PlayState::Playing);
    EXPECT_EQ(red->state(), Engine::PlayState::Stopped);
    cinematics->PlayCollapseCutscene(Faction::Player);
    EXPECT_EQ(red->state(), Engine::PlayState::Playing);

    // A missing timeline is reported by the name of its field, and the call still returns.
    cinematics->blueCastleCollapse = nullptr;
    cinematics->PlayCollapseCutscene(Faction::Opponent);
    EXPECT_TRUE(h.log.Contains("field \"blueCastleCollapse\" is empty"));
}

TEST_F(Effects, TheAudioManagerBlendsTheMixerBetweenItsSnapshotsOverUnscaledTime) {
    Engine::MixerSnapshot gameplay, endMatch;
    endMatch.musicVolume = -80;  // silence
    endMatch.sfxVolume = -6;
    Engine::SceneObject* o = h.world.CreateObject("Audio");
    o->SetActiveFlag(false);
    // The source must not start by itself, or the voice count at the end would include more than
    // the one-shot.
    o->AddComponent<Engine::AudioSource>()->autoPlay = false;
    auto* audio = o->AddComponent<AudioManager>();
    audio->gameplaySnapshot = &gameplay;
    audio->endMatchSnapshot = &endMatch;
    o->SetActiveFlag(true);
    Engine::AudioMixer& mixer = audio->audioMixer();

    // The weights are half and half with a blend time of 0, so the mix applies at once. Volumes
    // are averaged as gains: half of 1 plus half of almost nothing is about 0.5, or -6.02 dB.
    // Averaging the decibels would give -40.
    audio->ChangeSnapshots(0.5f, 0.5f, 0);
    float music = 0;
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", music));
    EXPECT_NEAR(music, -6.02f, 0.01f) << "half the gain of 0 dB";

    Engine::Time::timeScale = 0;  // the end-of-match mix fades in over a paused game
    audio->ChangeSnapshots(0, 1, 1.0f);
    // At 60 frames a second this is half of the one-second blend, so the effects volume must lie
    // between its start and -6 dB. A blend driven by scaled time would not have moved at all.
    h.world.StepFrames(30);  // half a second of unscaled time
    float sfx = 0;
    mixer.GetFloat("SFXVolume", sfx);
    EXPECT_LT(sfx, -0.5f);
    EXPECT_GT(sfx, -6.0f) << "part of the way";
    // 30 + 40 frames make about 1.17 seconds, past the end of the blend, so the volumes must now
    // equal the end snapshot.
    h.world.StepFrames(40);
    mixer.GetFloat("SFXVolume", sfx);
    mixer.GetFloat("MusicVolume", music);
    EXPECT_FLOAT_EQ(sfx, -6);
    EXPECT_FLOAT_EQ(music, -80);
    // The time scale is global and would otherwise stay at 0 for later tests.
    Engine::Time::timeScale = 1;

    // The manager moves its own object to the given point and plays the clip from there.
    audio->PlayOneShotSFX({3, 0, 4}, Engine::AudioClips::Find(Engine::ClipNames::Coin));
    EXPECT_EQ(o->transform().position(), Engine::Vector3(3, 0, 4));
    EXPECT_EQ(mixer.ActiveVoiceCount(), 1) << "the one-shot plays";
}



// Every shipped effect, spell and unit template loads cleanly, and the
// effects they name are found in the clone.
TEST_F(Effects, TheShippedEffectSpellAndUnitTemplatesLoadWithTheirEffects) {
    auto& content = Engine::ContentDatabase::Install(h.world);
    const std::filesystem::path root = Engine::ContentDatabase::DefaultRoot() / "templates";
    int loaded = 0;
    for (const char* folder : {"effects", "spells", "units"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
            // The path is put together with forward slashes and relative to the content root, the
            // form LoadTemplate is given elsewhere.
            const std::string path = std::string("templates/") + folder + "/" + entry.path().filename().string();
            SCOPED_TRACE(path);
            std::string error;
            Engine::Template* t = content.LoadTemplate(path, &error);
            ASSERT_NE(t, nullptr) << error;
            Engine::SceneObject* clone = h.world.CloneObject(*t);
            // The component found on the clone decides which checks apply: a unit, then a spell,
            // and otherwise a plain effect that needs a particle system somewhere in its tree.
            if (auto* unit = clone->Get<Corvalis::Scripts::Placeables::Unit>()) {
                ASSERT_NE(unit->MergeVFX(), nullptr);
                // The parent must be the clone. A reference still pointing into the template would
                // play an effect that is not in the world.
                EXPECT_EQ(unit->MergeVFX()->gameObject()->parentObject(), clone) << "the clone's own effect";
                unit->PlayLevelUpVFX();
                EXPECT_TRUE(unit->LevelUpVFX()->IsPlayed());
            } else if (auto* spell = clone->Get<Corvalis::Scripts::Spells::BaseAOESpell>()) {
                ASSERT_NE(spell->Effect(), nullptr);
                // The time stamp is when the spell strikes, so an effect no longer than that would
                // be over before the blow lands.
                EXPECT_GT(spell->Effect()->GetVFXDuration(), spell->Effect()->TimeStamp()) << "it strikes within its effect";
            } else {
                EXPECT_NE(clone->GetInChildren<Engine::ParticleSystem>(), nullptr);
            }
            ++loaded;
        }
    }
    // The minimum keeps the test from passing when the folders are empty or nearly so.
    EXPECT_GE(loaded, 10);
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST_F(Effects, ThePoolCopiesTheShippedAppearEffect) {
    auto& content = Engine::ContentDatabase::Install(h.world);
    Engine::Template* appear = content.LoadTemplate("templates/effects/appear.json");
    ASSERT_NE(appear, nullptr);
    ParticlePool* pool = MakePool(appear, 10);
    ASSERT_EQ(pool->pool.size(), 10u);
    pool->UseParticles({0, 0, 2});
    // No frame is stepped after the use, so the particles must come out during UseParticles
    // itself. Copy 1 is checked because the ring starts with the second.
    EXPECT_GT(pool->pool[1]->particleCount(), 0) << "the puff shows in the frame it is used";
}



TEST_F(Effects, ACardMarkerReadsItsCardPositionAndSideOrSaysWhichFieldIsWrong) {
    using Corvalis::Scripts::Timeline::CardMarker;
    auto& content = Engine::ContentDatabase::Install(h.world);
    Engine::TimelineMarker marker;
    marker.time = 1.5;
    marker.name = "CardUse";
    marker.payload = {{"card", "data/cards/archer.json"}, {"position", {1, 0, -4}}, {"faction", "Opponent"}};
    std::string error;
    const auto use = CardMarker::Read(marker, content, error);
    ASSERT_TRUE(use) << error;
    ASSERT_NE(use->card, nullptr);
    // The id comes from the card file, which shows that the path in the payload was really loaded.
    EXPECT_EQ(use->card->CardID, 2);
    EXPECT_EQ(use->position, Engine::Vector3(1, 0, -4));
    EXPECT_EQ(use->faction, Faction::Opponent);
    EXPECT_TRUE(CardMarker::Id().empty());

    // From here the same marker is broken step by step: first the field is absent, then it is
    // present but holds text where three numbers belong. Both must be refused.
    marker.payload.erase("position");
    EXPECT_FALSE(CardMarker::Read(marker, content, error));
    EXPECT_NE(error.find("field \"position\" is missing"), std::string::npos) << error;
    marker.payload["position"] = "here";
    EXPECT_FALSE(CardMarker::Read(marker, content, error));
    EXPECT_NE(error.find("card marker \"CardUse\""), std::string::npos) << error;
}

}  // namespace
