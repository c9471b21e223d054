// AudioSource in a world without a device: time passes, sounds end, settings reach the mixer.
#include <gtest/gtest.h>

#include "Harness.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Fields.h"

using namespace Engine;

namespace {

// Members are built in declaration order, so the harness must stay first: audio is taken from its
// world while the fixture is still being constructed.
struct AudioSourceTest : ::testing::Test {
    Testing::Harness h;
    AudioSystem& audio = h.world.GetSystem<AudioSystem>();
    SceneObject* object = nullptr;
    AudioSource* source = nullptr;

    void SetUp() override {
        h.world.CreateScene("Test");
        object = h.world.CreateObject("Speaker");
        source = object->AddComponent<AudioSource>();
    }
};

TEST_F(AudioSourceTest, PlaysUntilTheClipHasHadItsRealTime) {
    source->clip = AudioClips::Find(ClipNames::Coin);  // 0.4 s
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FALSE(audio.HasDevice());
    // 0.3 s leaves the 0.4 s clip running; the further 0.15 s below brings the total to 0.45 s,
    // past its end.
    h.world.StepSeconds(0.3);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.3, 0.02);
    h.world.StepSeconds(0.15);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, AudioTimeIsRealTimeNotGameTime) {
    source->clip = AudioClips::Find(ClipNames::Coin);
    source->Play();
    Time::timeScale = 0;  // a paused game still hears its sounds end
    // The thirty frames must add up to more real time than the 0.4 s clip lasts. The scale is
    // global, so it goes back to 1 before the check and before any later test runs.
    h.world.StepFrames(30);
    Time::timeScale = 1;
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, LoopingMusicPlaysOnUntilStopped) {
    source->clip = AudioClips::Find(ClipNames::Music);
    source->output = MixerGroup::Music;
    source->loop = true;
    source->Play();
    h.world.StepSeconds(9);
    EXPECT_TRUE(source->isPlaying());
    // After 9 s the position is back near 1 s, so the clip's length goes into 8 s a whole number
    // of times. A music clip of another length needs another value here.
    EXPECT_NEAR(source->time(), 1.0, 0.05);
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio.mixer().ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, PlayRestartsAndOneShotsOverlapUntilStop) {
    source->clip = AudioClips::Find(ClipNames::Spell);
    source->Play();
    h.world.StepSeconds(0.5);
    source->Play();
    // Play on a sounding source starts it over: the position falls from about 0.5 s to nearly
    // zero.
    EXPECT_LT(source->time(), 0.05);
    source->PlayOneShot(AudioClips::Find(ClipNames::SwordClash));
    source->PlayOneShot(AudioClips::Find(ClipNames::Arrow), 0.5f);
    // One voice belongs to the restarted clip and one to each one-shot. If the second Play had
    // added a voice, there would be four.
    EXPECT_EQ(audio.mixer().ActiveVoiceCount(), 3);
    source->Stop();
    EXPECT_EQ(audio.mixer().ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, PauseHoldsThePlace) {
    source->clip = AudioClips::Find(ClipNames::Victory);
    source->Play();
    h.world.StepSeconds(0.5);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    const double at = source->time();
    h.world.StepSeconds(3);
    // The comparison is exact because a paused sound must not move at all, even over many steps.
    EXPECT_DOUBLE_EQ(source->time(), at);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, SettingsChangedWhilePlayingReachTheVoiceAfterTheFrame) {
    AudioMixer& m = audio.mixer();
    // The clip is one second of a constant 0.5, so the output depends on the gains alone and not
    // on the position within the clip.
    source->clip = std::make_shared<const AudioClip>("Dc", 48000, std::vector<float>(48000, 0.5f));
    source->Play();
    source->volume = 0.5f;
    source->output = MixerGroup::Music;
    m.SetFloat(MixerNames::MusicVolume, -6.0206f);
    // Volume and group were set after Play, so this step has to carry them to the voice before Mix
    // reads it.
    h.world.Step();
    float out[2 * 8];
    m.Mix(out, 8);
    // The sample 0.5 times the source volume 0.5 times the group gain, where -6.0206 dB is
    // 10^(-6.0206/20) = 0.5, gives 0.125.
    EXPECT_NEAR(out[0], 0.5f * 0.5f * 0.5f, 1e-4);
}

TEST_F(AudioSourceTest, DisablingOrDestroyingTheSourceStopsItsSounds) {
    source->clip = AudioClips::Find(ClipNames::Defeat);
    source->Play();
    source->PlayOneShot(AudioClips::Find(ClipNames::Coin));
    source->SetEnabled(false);
    EXPECT_EQ(audio.mixer().ActiveVoiceCount(), 0);
    source->SetEnabled(true);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    h.world.Destroy(object);
    // The count is taken after a full step, by which time the destroyed object's sound has to be
    // gone.
    h.world.Step();
    EXPECT_EQ(audio.mixer().ActiveVoiceCount(), 0);
}

TEST_F(AudioSourceTest, AutoPlayStartsWhenEnabled) {
    SceneObject* other = h.world.CreateObject("Jukebox");
    // The object is made inactive before the component is added, so that clip and loop are in
    // place when activation starts the sound.
    other->SetActiveFlag(false);
    auto* music = other->AddComponent<AudioSource>();
    music->clip = AudioClips::Find(ClipNames::Music);
    music->loop = true;
    EXPECT_FALSE(music->isPlaying());
    other->SetActiveFlag(true);
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnADisabledSourceFailsWithAMessage) {
    source->clip = AudioClips::Find(ClipNames::Coin);
    source->SetEnabled(false);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(h.log.Contains("AudioSource on \"Speaker\": Play on a disabled"));
}

TEST_F(AudioSourceTest, ACloneCopiesSettingsButNotThePlayingSound) {
    source->clip = AudioClips::Find(ClipNames::Coin);
    source->volume = 0.25f;
    source->Play();
    SceneObject* copy = h.world.CloneObject(*object);
    auto* clone = copy->Get<AudioSource>();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->clip, source->clip);
    EXPECT_EQ(clone->volume, 0.25f);
    // autoPlay (default true) started the clone's own sound; stopping it leaves ours.
    clone->Stop();
    EXPECT_TRUE(source->isPlaying());
}

// Every lookup fails with "none": the comma expression stores the message in e and then yields the
// null result.
struct NoContext : FieldContext {
    SceneObject* ResolveObject(const std::string&, std::string& e) override { return e = "none", nullptr; }
    DataAsset* ResolveAsset(const std::string&, std::string& e) override { return e = "none", nullptr; }
    Template* ResolveTemplate(const std::string&, std::string& e) override { return e = "none", nullptr; }
};

TEST(AudioSourceContent, IsRegisteredWithItsAuthoredFields) {
    const TypeInfo* info = TypeRegistry::Find("AudioSource");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isComponent);
    AudioSource s;
    NoContext ctx;
    const nlohmann::json fields = {{"clip", "Music"}, {"output", "Master/Music"}, {"volume", 0.8},
                                   {"pitch", 1.25},   {"loop", true},            {"autoPlay", false}};
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const FieldInfo* f = info->FindField(it.key());
        ASSERT_NE(f, nullptr) << it.key();
        // A field's read returns an error text, so an empty one means the value was accepted.
        EXPECT_EQ(f->read(s, *it, ctx), "") << it.key();
    }
    EXPECT_EQ(s.clip, AudioClips::Find("Music"));
    EXPECT_EQ(s.output, MixerGroup::Music);
    EXPECT_FLOAT_EQ(s.volume, 0.8f);
    EXPECT_FLOAT_EQ(s.pitch, 1.25f);
    EXPECT_TRUE(s.loop);
    EXPECT_FALSE(s.autoPlay);
    EXPECT_NE(info->FindField("output")->read(s, "Master/Voice", ctx), "");
}

}  // namespace
