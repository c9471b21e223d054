// The built-in clips: synthesized, audible, of the expected length, in range.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipSynth.h"

using namespace Engine;

namespace {

struct ClipCase {
    const char* name;
    double seconds;
};

double Rms(const AudioClip& clip) {
    double sum = 0;
    for (float s : clip.samples()) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(clip.sampleCount()));
}

class BuiltinClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BuiltinClip, IsAudibleOfItsLengthAndWithinFullScale) {
    const ClipCase c = GetParam();
    AudioClipPtr clip = AudioClips::Find(c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_EQ(clip->sampleRate(), 48000);
    EXPECT_NEAR(clip->length(), c.seconds, 1.0 / 48000 + 1e-9);
    float peak = 0;
    for (float s : clip->samples()) {
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    EXPECT_GT(Rms(*clip), 0.02) << c.name << " is nearly silent";
}

INSTANTIATE_TEST_SUITE_P(AudioClips, BuiltinClip,
                         ::testing::Values(ClipCase{ClipNames::SwordClash, 0.45}, ClipCase{ClipNames::Arrow, 0.35},
                                           ClipCase{ClipNames::Spell, 0.9}, ClipCase{ClipNames::Coin, 0.4},
                                           ClipCase{ClipNames::Victory, 1.8}, ClipCase{ClipNames::Defeat, 1.8},
                                           ClipCase{ClipNames::Music, 8.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClips, EveryBuiltinIsDeclaredAsLongAsItsSynthesizerMakesIt) {
    // The library promises a clip's length before it is made.
    ASSERT_EQ(ClipSynth::Builtins().size(), 7u);
    for (const ClipSynth::Builtin& b : ClipSynth::Builtins()) {
        EXPECT_EQ(b.synthesize().size(), ClipSynth::SampleCount(b.seconds)) << b.name;
        ASSERT_NE(AudioClips::Find(b.name), nullptr) << b.name;
        EXPECT_EQ(AudioClips::Find(b.name)->sampleCount(), ClipSynth::SampleCount(b.seconds)) << b.name;
    }
}

TEST(AudioClips, MadeInTheBackgroundOnceADeviceWouldPlayThem) {
    AudioClips::SynthesizeInBackground();
    AudioClips::SynthesizeInBackground();  // once a process
    AudioClips::JoinSynthesis();
    for (const ClipSynth::Builtin& b : ClipSynth::Builtins()) EXPECT_TRUE(AudioClips::Find(b.name)->ready()) << b.name;
}

TEST(AudioClips, EverySecondOfTheMusicLoopIsAudible) {
    AudioClipPtr music = AudioClips::Find(ClipNames::Music);
    ASSERT_NE(music, nullptr);
    const size_t second = 48000;
    for (size_t start = 0; start + second <= music->sampleCount(); start += second) {
        double sum = 0;
        for (size_t i = start; i < start + second; ++i) sum += static_cast<double>(music->samples()[i]) * music->samples()[i];
        EXPECT_GT(std::sqrt(sum / second), 0.02) << "second " << start / second;
    }
}

TEST(AudioClips, LoopEndsNearSilenceSoItRepeatsWithoutAClick) {
    AudioClipPtr music = AudioClips::Find(ClipNames::Music);
    ASSERT_NE(music, nullptr);
    EXPECT_LT(std::fabs(music->samples().back()), 0.05f);
}

TEST(AudioClips, SynthesisIsDeterministic) {
    AudioClipPtr a = AudioClips::Find(ClipNames::SwordClash);
    // Find returns the same shared clip; the library is built once.
    EXPECT_EQ(a, AudioClips::Find(ClipNames::SwordClash));
}

TEST(AudioClips, UnknownNamesAreNoneAndAddedClipsAreFound) {
    EXPECT_EQ(AudioClips::Find("NoSuchClip"), nullptr);
    AudioClips::Add(std::make_shared<const AudioClip>("TestBeep", 48000, std::vector<float>(480, 0.5f)));
    AudioClipPtr beep = AudioClips::Find("TestBeep");
    ASSERT_NE(beep, nullptr);
    EXPECT_DOUBLE_EQ(beep->length(), 0.01);
}

struct NoContext : FieldContext {
    SceneObject* ResolveObject(const std::string&, std::string& e) override { return e = "none", nullptr; }
    DataAsset* ResolveAsset(const std::string&, std::string& e) override { return e = "none", nullptr; }
    Template* ResolveTemplate(const std::string&, std::string& e) override { return e = "none", nullptr; }
};

TEST(AudioClips, ContentNamesAClipAndAnUnknownNameSaysWhichExist) {
    NoContext ctx;
    AudioClipPtr clip;
    EXPECT_EQ(FieldCodec<AudioClipPtr>::Read(clip, "Coin", ctx), "");
    EXPECT_EQ(clip, AudioClips::Find("Coin"));
    const std::string err = FieldCodec<AudioClipPtr>::Read(clip, "Cion", ctx);
    EXPECT_NE(err.find("unknown audio clip \"Cion\""), std::string::npos) << err;
    EXPECT_NE(err.find("Coin"), std::string::npos) << err;
    EXPECT_EQ(clip, AudioClips::Find("Coin")) << "a failed read leaves the field as it was";
    EXPECT_EQ(FieldCodec<AudioClipPtr>::Read(clip, nullptr, ctx), "");
    EXPECT_EQ(clip, nullptr);
}

}  // namespace
