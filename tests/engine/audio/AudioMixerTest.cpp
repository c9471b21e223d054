// Group volumes and the mixing function the device callback calls.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioMixer.h"

using namespace Engine;

namespace {

// Drives an AudioMixer by hand, with no device: a test posts plays and changes, calls Mix to move
// time on, then reads the buffer or asks about the voice. The clips are constants, whose output is
// a plain product of gains, or ramps, whose output tells the position being read. Output is
// interleaved stereo, so frame i starts at out[2 * i], and Mix with a null buffer passes the same
// time without writing. Changes reach the mixing side through a command ring that Mix drains and
// Pump refills, so the order of those calls matters.
AudioClipPtr Constant(float value, size_t samples, int rate = 48000) {
    return std::make_shared<const AudioClip>("Constant", rate, std::vector<float>(samples, value));
}

// Sample i holds i / samples, so an output value names the place it was read from: Ramp(10) runs
// 0, 0.1 up to 0.9 and stops short of 1.
AudioClipPtr Ramp(size_t samples) {
    std::vector<float> s(samples);
    for (size_t i = 0; i < samples; ++i) s[i] = static_cast<float>(i) / static_cast<float>(samples);
    return std::make_shared<const AudioClip>("Ramp", 48000, std::move(s));
}

// Gain is 10^(dB / 20), so -20 dB gives 0.1 and -6.0206 dB gives 0.5.
TEST(AudioMixer, DecibelsBecomeLinearGain) {
    EXPECT_FLOAT_EQ(AudioMixer::DecibelsToGain(0), 1.0f);
    EXPECT_NEAR(AudioMixer::DecibelsToGain(-6.0206f), 0.5f, 1e-4);
    EXPECT_NEAR(AudioMixer::DecibelsToGain(-20), 0.1f, 1e-6);
    EXPECT_NEAR(AudioMixer::DecibelsToGain(6.0206f), 2.0f, 1e-3);
    // -80 dB is the floor and means true silence: exactly 0, where the formula would give 0.0001.
    EXPECT_EQ(AudioMixer::DecibelsToGain(-80), 0.0f);
    EXPECT_EQ(AudioMixer::DecibelsToGain(-200), 0.0f);
    EXPECT_NEAR(AudioMixer::GainToDecibels(0.5f), -6.0206f, 1e-3);
    // The way back stops at the same floor, since the logarithm of 0 has no finite value.
    EXPECT_EQ(AudioMixer::GainToDecibels(0), -80.0f);
}

TEST(AudioMixer, ExposedVolumesReadBackAndAreClamped) {
    AudioMixer m;
    // Starts at a value no volume has here, so a GetFloat that returned true without writing would
    // fail the check for 0.
    float db = 123;
    for (const char* name : {MixerNames::MasterVolume, MixerNames::MusicVolume, MixerNames::SFXVolume}) {
        ASSERT_TRUE(m.GetFloat(name, db)) << name;
        EXPECT_EQ(db, 0.0f) << name;
    }
    EXPECT_TRUE(m.SetFloat(MixerNames::MusicVolume, -12.5f));
    EXPECT_TRUE(m.GetFloat(MixerNames::MusicVolume, db));
    EXPECT_EQ(db, -12.5f);
    // Out of range is not an error: the call succeeds and the value is clamped to the -80 dB
    // floor.
    EXPECT_TRUE(m.SetFloat(MixerNames::SFXVolume, -500));
    EXPECT_TRUE(m.GetFloat(MixerNames::SFXVolume, db));
    EXPECT_EQ(db, -80.0f);
    // Clearing puts the volume back to its default of 0 dB.
    EXPECT_TRUE(m.ClearFloat(MixerNames::SFXVolume));
    EXPECT_TRUE(m.GetFloat(MixerNames::SFXVolume, db));
    EXPECT_EQ(db, 0.0f);

    db = 7;
    EXPECT_FALSE(m.SetFloat("Volume", -3));
    EXPECT_FALSE(m.GetFloat("Volume", db));
    EXPECT_EQ(db, 7.0f) << "an unknown name leaves the output alone";
}

TEST(AudioMixer, NestedGroupsMultiplyTheirGains) {
    AudioMixer m;
    m.SetFloat(MixerNames::MasterVolume, -6.0206f);
    m.SetFloat(MixerNames::MusicVolume, -6.0206f);
    EXPECT_NEAR(m.GroupGain(MixerGroup::Master), 0.5f, 1e-4);
    // Music sits inside Master, so its gain is 0.5 * 0.5 = 0.25; SFX, still at 0 dB itself, gets
    // Master's 0.5.
    EXPECT_NEAR(m.GroupGain(MixerGroup::Music), 0.25f, 1e-4);
    EXPECT_NEAR(m.GroupGain(MixerGroup::SFX), 0.5f, 1e-4);
    // At the floor Master's gain is exactly 0, which silences both child groups whatever their own
    // volume.
    m.SetFloat(MixerNames::MasterVolume, -80);
    EXPECT_EQ(m.GroupGain(MixerGroup::Music), 0.0f);
    EXPECT_EQ(m.GroupGain(MixerGroup::SFX), 0.0f);
}

// A group is found by its full path or by its last part alone; an unknown child is refused even
// under a known parent.
TEST(AudioMixer, GroupPathsAndShortNamesAreFound) {
    MixerGroup g{};
    EXPECT_TRUE(AudioMixer::FindGroup("Master", g));
    EXPECT_EQ(g, MixerGroup::Master);
    EXPECT_TRUE(AudioMixer::FindGroup("Master/Music", g));
    EXPECT_EQ(g, MixerGroup::Music);
    EXPECT_TRUE(AudioMixer::FindGroup("SFX", g));
    EXPECT_EQ(g, MixerGroup::SFX);
    EXPECT_FALSE(AudioMixer::FindGroup("Master/Voice", g));
    EXPECT_STREQ(AudioMixer::GroupPath(MixerGroup::SFX), "Master/SFX");
    EXPECT_STREQ(AudioMixer::GroupParameter(MixerGroup::Music), "MusicVolume");
}

TEST(AudioMixer, MixesASourceAtItsVolumeTimesItsGroupsOnBothChannels) {
    AudioMixer m;
    m.SetFloat(MixerNames::MasterVolume, -6.0206f);  // × 0.5
    AudioMixer::VoiceId v = m.Play({Constant(0.8f, 1000), MixerGroup::SFX, 0.5f});
    ASSERT_NE(v, 0u);
    // Filled with 99 so that the check also proves Mix overwrites the buffer instead of adding to
    // it.
    std::vector<float> out(2 * 100, 99.0f);
    m.Mix(out.data(), 100);
    // Clip 0.8, voice volume 0.5 and Master 0.5 multiply to 0.2, and the loop covers the left and
    // right samples alike.
    for (float s : out) EXPECT_NEAR(s, 0.8f * 0.5f * 0.5f, 1e-4);
    EXPECT_TRUE(m.IsPlaying(v));
    EXPECT_NEAR(m.PositionSeconds(v), 100.0 / 48000, 1e-9);
}

TEST(AudioMixer, SilentGroupMixesZeroButTimeStillPasses) {
    AudioMixer m;
    m.SetFloat(MixerNames::SFXVolume, -80);
    AudioMixer::VoiceId sfx = m.Play({Constant(0.8f, 100), MixerGroup::SFX});
    AudioMixer::VoiceId music = m.Play({Constant(0.25f, 1000), MixerGroup::Music});
    std::vector<float> out(2 * 60);
    m.Mix(out.data(), 50);
    for (int i = 0; i < 2 * 50; ++i) EXPECT_NEAR(out[i], 0.25f, 1e-6);
    // The two calls pass 110 frames, more than the muted clip's 100 samples but far short of the
    // music's 1000.
    m.Mix(out.data(), 60);
    EXPECT_FALSE(m.IsActive(sfx)) << "a muted sound still ends on time";
    EXPECT_TRUE(m.IsActive(music));
}

TEST(AudioMixer, SourcesAddUpAndALoudSumBendsBelowFullScale) {
    AudioMixer m;
    m.Play({Constant(0.3f, 1000)});
    m.Play({Constant(0.4f, 1000)});
    std::vector<float> out(2 * 10);
    m.Mix(out.data(), 10);
    EXPECT_NEAR(out[0], 0.7f, 1e-6) << "below the limiter's knee a sum is exact";
    m.Play({Constant(0.9f, 1000)});
    m.Mix(out.data(), 10);
    // The plain sum is now 0.3 + 0.4 + 0.9 = 1.6, which the limiter bends to between 0.9 and 1.
    EXPECT_GT(out[0], 0.9f);
    EXPECT_LE(out[0], 1.0f);
    EXPECT_EQ(out[0], out[1]);
    m.Play({Constant(-3.0f, 1000)});
    m.Mix(out.data(), 10);
    // The sum is 1.6 - 3.0 = -1.4, so the limiter has to bend the negative side as well.
    EXPECT_LT(out[0], -0.75f);
    EXPECT_GE(out[0], -1.0f);
}

TEST(AudioMixer, AClipsVoiceCapRefusesFurtherPlaysUntilOneEnds) {
    AudioMixer m;
    AudioClipPtr clash = Constant(0.1f, 100);
    AudioClipPtr other = Constant(0.1f, 1000);
    // The last field, 3, is the cap on voices of this clip sounding at once; the 0 before it is
    // the owner.
    for (int i = 0; i < 3; ++i) EXPECT_NE(m.Play({clash, MixerGroup::SFX, 1, 1, false, 0, 3}), 0u);
    EXPECT_EQ(m.Play({clash, MixerGroup::SFX, 1, 1, false, 0, 3}), 0u);
    EXPECT_EQ(m.ActiveVoicesOf(clash.get()), 3);
    // Both clips are named "Constant", so the count goes by the clip object and not by its name.
    EXPECT_NE(m.Play({other, MixerGroup::SFX, 1, 1, false, 0, 3}), 0u) << "the cap is per clip";
    EXPECT_EQ(m.DroppedPlays(), 1u);
    // 150 frames run past the clip's 100 samples, which ends its three voices and frees the cap.
    m.Mix(nullptr, 150);
    EXPECT_EQ(m.ActiveVoicesOf(clash.get()), 0);
    EXPECT_NE(m.Play({clash, MixerGroup::SFX, 1, 1, false, 0, 3}), 0u);
}

TEST(AudioMixer, CommandsWaitInOrderWhenNobodyMixesForLong) {
    // More changes than the ring holds, with no buffer mixed in between: none is lost or reordered.
    AudioMixer m;
    AudioMixer::VoiceId v = m.Play({Constant(0.5f, 100000), MixerGroup::SFX, 1.0f});
    // Alternates two volumes so that a lost or reordered command would leave 0.5 or 0.125 in the
    // output, not the 0.25 expected at the end.
    for (int i = 0; i < AudioMixer::kCommandRing + 50; ++i) m.SetVoiceParams(v, MixerGroup::SFX, i % 2 ? 0.25f : 1.0f, 1, false);
    m.SetVoiceParams(v, MixerGroup::SFX, 0.5f, 1, false);
    std::vector<float> out(2 * 4);
    m.Mix(out.data(), 4);  // drains the full ring
    // Commands that found the ring full wait on the caller's side; Pump moves them in once Mix has
    // made room, and the next Mix applies them.
    m.Pump();              // the rest goes in
    m.Mix(out.data(), 4);
    EXPECT_NEAR(out[0], 0.25f, 1e-6) << "the last setting wins";
    m.Stop(v);
    m.Pump();
    m.Mix(out.data(), 4);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(AudioMixer, AStoppedClipStaysAliveUntilTheAudioSideHasLetGo) {
    AudioMixer m;
    std::weak_ptr<const AudioClip> watch;
    {
        AudioClipPtr clip = Constant(0.5f, 1000);
        // A weak pointer watches the clip without keeping it alive. Once this block ends, the
        // mixer holds the last reference.
        watch = clip;
        AudioMixer::VoiceId v = m.Play({clip});
        std::vector<float> out(2 * 4);
        m.Mix(out.data(), 4);
        m.Stop(v);
    }
    m.Pump();
    EXPECT_FALSE(watch.expired()) << "the audio side has not seen the stop yet";
    std::vector<float> out(2 * 4);
    // This Mix takes in the stop, and the Pump after it completes the release; before that the
    // mixing side could still be reading the samples.
    m.Mix(out.data(), 4);
    m.Pump();
    EXPECT_TRUE(watch.expired());
}

TEST(AudioMixer, AOneShotEndsAfterItsLastSampleAndLeavesSilence) {
    AudioMixer m;
    AudioMixer::VoiceId v = m.Play({Constant(0.5f, 30)});
    std::vector<float> out(2 * 40);
    m.Mix(out.data(), 40);
    // Frame 28 lies within the 30 samples and frame 35 beyond them, so one buffer shows both the
    // sound and the silence after it.
    EXPECT_NEAR(out[2 * 28], 0.5f, 1e-6);
    EXPECT_NEAR(out[2 * 35], 0.0f, 1e-6);
    EXPECT_FALSE(m.IsActive(v));
    EXPECT_EQ(m.ActiveVoiceCount(), 0);
    // With no voice left, Mix must still write zeros, or the old samples would be heard again.
    m.Mix(out.data(), 40);
    for (float s : out) EXPECT_EQ(s, 0.0f);
}

TEST(AudioMixer, ALoopWrapsAroundAndKeepsPlaying) {
    AudioMixer m;
    AudioMixer::VoiceId v = m.Play({Ramp(10), MixerGroup::Music, 1.0f, 1.0f, true});
    std::vector<float> out(2 * 25);
    m.Mix(out.data(), 25);
    // Frames 3, 13 and 23 all land on sample 3 of the ten, one pass apart, so each reads 0.3.
    EXPECT_NEAR(out[2 * 3], 0.3f, 1e-6);
    EXPECT_NEAR(out[2 * 13], 0.3f, 1e-6);
    EXPECT_NEAR(out[2 * 23], 0.3f, 1e-6);
    EXPECT_TRUE(m.IsPlaying(v));
}

TEST(AudioMixer, PitchChangesSpeedAndInterpolates) {
    AudioMixer m;
    AudioMixer::VoiceId v = m.Play({Ramp(100), MixerGroup::SFX, 1.0f, 2.0f});
    std::vector<float> out(2 * 60);
    m.Mix(out.data(), 60);
    // At pitch 2, frame 10 reads sample 20 of 100, which is 0.2, and the clip ends after 50 of the
    // 60 frames.
    EXPECT_NEAR(out[2 * 10], 0.2f, 1e-6) << "twice as fast";
    EXPECT_FALSE(m.IsActive(v)) << "ends in half the frames";

    AudioMixer::VoiceId half = m.Play({Ramp(100), MixerGroup::SFX, 1.0f, 0.5f});
    m.Mix(out.data(), 5);
    // At pitch 0.5, frame 3 reads position 1.5, midway between 0.01 and 0.02.
    EXPECT_NEAR(out[2 * 3], 0.015f, 1e-6) << "halfway between samples 1 and 2";
    EXPECT_TRUE(m.IsActive(half));
}

TEST(AudioMixer, ClipsAtOtherRatesAreResampled) {
    AudioMixer m;
    AudioMixer::VoiceId v = m.Play({Constant(0.5f, 24000, 24000)});  // one second at 24 kHz
    // One second of clip takes 48000 output frames whatever its own rate. This stops ten short of
    // the end, and the next 20 frames pass it.
    m.Mix(nullptr, 47990);
    EXPECT_TRUE(m.IsActive(v));
    m.Mix(nullptr, 20);
    EXPECT_FALSE(m.IsActive(v));
}

TEST(AudioMixer, StopPauseAndLiveParameters) {
    AudioMixer m;
    // The last field is the owner: a and b share 7, c has 8. The values 0.5, 0.25 and 0.125 make
    // any mix of the three recognizable by its sum.
    AudioMixer::VoiceId a = m.Play({Constant(0.5f, 1000), MixerGroup::SFX, 1.0f, 1.0f, false, 7});
    AudioMixer::VoiceId b = m.Play({Constant(0.25f, 1000), MixerGroup::SFX, 1.0f, 1.0f, false, 7});
    AudioMixer::VoiceId c = m.Play({Constant(0.125f, 1000), MixerGroup::SFX, 1.0f, 1.0f, false, 8});
    std::vector<float> out(2 * 4);

    m.SetPaused(a, true);
    EXPECT_FALSE(m.IsPlaying(a));
    EXPECT_TRUE(m.IsActive(a));
    m.Mix(out.data(), 4);
    // With a paused, b and c remain: 0.25 + 0.125 = 0.375.
    EXPECT_NEAR(out[0], 0.375f, 1e-6) << "a paused voice is silent";
    m.SetPaused(a, false);

    m.SetVoiceParams(b, MixerGroup::SFX, 0.0f, 1.0f, false);
    m.Mix(out.data(), 4);
    // With a resumed and b at volume 0, a and c remain: 0.5 + 0.125 = 0.625.
    EXPECT_NEAR(out[0], 0.625f, 1e-6);

    m.StopOwner(7);
    // IsActive reports the stop at once, before any Mix has taken it in.
    EXPECT_FALSE(m.IsActive(a));
    EXPECT_FALSE(m.IsActive(b));
    EXPECT_TRUE(m.IsActive(c));
    m.Stop(c);
    m.Mix(out.data(), 4);
    EXPECT_EQ(out[0], 0.0f);
    m.Stop(c);  // stale ids are harmless
    // 0 is what a refused Play returns, so a caller may pass it on without checking.
    m.Stop(0);
}

TEST(AudioMixer, AStaleIdDoesNotTouchTheVoiceThatReusedItsSlot) {
    AudioMixer m;
    AudioMixer::VoiceId first = m.Play({Constant(0.5f, 10)});
    // 20 frames outlast the 10 samples, so the first voice has ended and its slot is free for the
    // second play.
    m.Mix(nullptr, 20);
    AudioMixer::VoiceId second = m.Play({Constant(0.5f, 1000)});
    EXPECT_NE(first, second);
    m.Stop(first);
    EXPECT_TRUE(m.IsActive(second));
}

TEST(AudioMixer, PlaysBeyondTheVoiceLimitAreDropped) {
    AudioMixer m;
    // A new clip for each play, so it is the total number of voices that runs out and not a cap on
    // one clip.
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i) ASSERT_NE(m.Play({Constant(0.01f, 1000)}), 0u);
    EXPECT_EQ(m.Play({Constant(0.01f, 1000)}), 0u);
    EXPECT_EQ(m.DroppedPlays(), 1u);
    EXPECT_EQ(m.Play({nullptr}), 0u) << "no clip, no voice";
}

TEST(AudioMixer, AdvancingWithoutABufferFollowsTheSameTimeline) {
    AudioMixer a, b;
    // At pitch 1.5, 700 frames cover 1050 samples, past the ramp's 1000, so the comparison takes
    // in a loop's wrap as well.
    AudioMixer::VoiceId va = a.Play({Ramp(1000), MixerGroup::SFX, 1.0f, 1.5f, true});
    AudioMixer::VoiceId vb = b.Play({Ramp(1000), MixerGroup::SFX, 1.0f, 1.5f, true});
    std::vector<float> out(2 * 700);
    a.Mix(out.data(), 700);
    b.Mix(nullptr, 700);
    EXPECT_NEAR(a.PositionSeconds(va), b.PositionSeconds(vb), 1e-9);
    EXPECT_EQ(a.MixedFrames(), 700u);
    EXPECT_EQ(b.MixedFrames(), 700u);
}

// A clip made on demand that counts how often it was made.
int g_synthesized = 0;
std::vector<float> CountedTone() {
    ++g_synthesized;
    return std::vector<float>(500, 0.25f);  // shorter than declared: padded with silence
}

TEST(AudioMixer, AClipMadeOnDemandIsSilentUntilMadeAndNeverMadeForTimeAlone) {
    // Reset here so that the counts below hold when the test is repeated in one process.
    g_synthesized = 0;
    auto clip = std::make_shared<const AudioClip>("Tone", 48000, 1000, &CountedTone);
    EXPECT_FALSE(clip->ready());
    // The length comes from the declared 1000 samples, so it is known before anything is
    // synthesized.
    EXPECT_EQ(clip->sampleCount(), 1000u);
    AudioMixer m;
    AudioMixer::VoiceId v = m.Play({clip, MixerGroup::SFX, 1.0f});
    ASSERT_NE(v, 0u);
    m.Mix(nullptr, 100);  // no device: time passes, nothing is heard
    std::vector<float> out(2 * 100, 99.0f);
    m.Mix(out.data(), 100);  // the audio thread never waits for a clip being made
    for (float s : out) EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(g_synthesized, 0);
    EXPECT_NEAR(m.PositionSeconds(v), 200.0 / 48000, 1e-9) << "a silent clip still keeps time";

    // Asking for samples() is what makes the clip. The 500 samples made are padded to 1000, which
    // is why the last one is 0.
    ASSERT_EQ(clip->samples().size(), 1000u);
    EXPECT_TRUE(clip->ready());
    EXPECT_EQ(clip->samples()[999], 0.0f);
    m.Mix(out.data(), 100);
    // 200 frames passed while the clip was silent, so this buffer plays samples 200 to 299, inside
    // the 500 that hold 0.25.
    for (float s : out) EXPECT_NEAR(s, 0.25f, 1e-6);
    (void)clip->samples();
    EXPECT_EQ(g_synthesized, 1) << "made once";
}

}  // namespace

// A duck dips one group under a loud moment and brings it back: down over the
// attack, held, up over the release, in a straight ramp with no step at any
// buffer's edge; the other groups and the exposed volume stay as they are, and
// a second duck mid-way starts from the gain reached.
TEST(AudioMixer, ADuckDipsItsGroupOverAnEnvelopeAndBringsItBackWithoutAJump) {
    AudioMixer m;
    m.Play({Constant(0.4f, 48000), MixerGroup::Music, 1, 1, true});
    m.Play({Constant(0.1f, 48000), MixerGroup::SFX, 1, 1, true});
    constexpr int kBuffer = 480;  // 10 ms
    std::vector<float> heard;
    std::vector<float> out(2 * kBuffer);
    const auto mix = [&](int buffers) {
        for (int b = 0; b < buffers; ++b) {
            m.Mix(out.data(), kBuffer);
            // Keeps the left channel, one value a frame, so an index into heard is a frame number.
            for (int i = 0; i < kBuffer; ++i) heard.push_back(out[2 * i]);
        }
    };
    const auto music = [&](size_t frame) { return heard[frame] - 0.1f; };  // the SFX voice adds 0.1 throughout
    mix(10);
    // -12 dB with an attack of 2400 frames, a hold of 4800 and a release of 9600: 16800 frames, or
    // 35 of the 50 buffers mixed next.
    m.Duck(MixerGroup::Music, -12, 0.05f, 0.1f, 0.2f);
    mix(50);
    // -12 dB is a gain of about 0.251, so the music drops from 0.4 to about 0.1.
    const float depth = 0.4f * AudioMixer::DecibelsToGain(-12);
    const size_t at = 10 * kBuffer;  // the duck's first frame
    EXPECT_NEAR(music(at - 1), 0.4f, 1e-5) << "before";
    EXPECT_NEAR(music(at + 1200), (0.4f + depth) / 2, 2e-3) << "half way down the attack";
    EXPECT_NEAR(music(at + 2400 + 2400), depth, 1e-4) << "held";
    EXPECT_NEAR(music(at + 2400 + 4800 + 4800), (depth + 0.4f) / 2, 2e-3) << "half way back";
    EXPECT_NEAR(music(at + 2400 + 4800 + 9600 + 10), 0.4f, 1e-5) << "back";
    for (size_t i = at; i < heard.size(); ++i) EXPECT_NEAR(heard[i] - music(i), 0.1f, 1e-5) << "the effects are not ducked";
    float biggestStep = 0;
    for (size_t i = 1; i < heard.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(heard[i] - heard[i - 1]));
    // The attack is the steepest ramp, about 0.3 over 2400 frames. A gain set once a buffer would
    // jump by about 0.06, hundreds of times this limit.
    EXPECT_LT(biggestStep, (0.4f - depth) / 2400 * 1.5f) << "a ramp, no step at a buffer's edge";
    float exposed = 1;
    ASSERT_TRUE(m.GetFloat(MixerNames::MusicVolume, exposed));
    EXPECT_EQ(exposed, 0.0f) << "the exposed volume is the player's, never the duck's";
    EXPECT_EQ(m.DuckGain(MixerGroup::Music), 1.0f);

    // A second duck in the first's release starts where the first has got to.
    heard.clear();
    m.Duck(MixerGroup::Music, -12, 0.05f, 0.1f, 0.2f);
    // 18 buffers are 8640 frames, 1440 past the attack and hold, so the gain has climbed back to
    // about 0.36.
    mix(18);  // attack and hold, into the release
    // -6 dB is a gain of about 0.5, above the 0.36 reached, so this attack ramps up. Starting over
    // from full gain would show as a jump.
    m.Duck(MixerGroup::Music, -6, 0.05f, 0.0f, 0.1f);
    // The second duck lasts 2400 + 0 + 4800 = 7200 frames, and these 14400 leave time for the
    // music to be fully back.
    mix(30);
    biggestStep = 0;
    for (size_t i = 1; i < heard.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(heard[i] - heard[i - 1]));
    EXPECT_LT(biggestStep, (0.4f - depth) / 2400 * 1.5f);
    EXPECT_NEAR(music(heard.size() - 1), 0.4f, 1e-5);
}
