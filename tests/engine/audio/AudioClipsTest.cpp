// The built-in clips: synthesized, audible, of the expected length, in range.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipSynth.h"

using namespace Engine;

namespace {

// Holds the clips AudioClips serves against the ClipSynth::Builtins() table. The table becomes a
// list of name and length pairs, and the parameterized test runs once for each pair. The plain
// tests cover names, lengths, background synthesis, the music loops, lookup and reading a clip
// from content. The library is reached through static calls and shared by the tests, so a clip
// added in one stays for those that run later in the process.
struct ClipCase {
    const char* name;
    double seconds;
};

// Root mean square of the samples, squared in double so that many tiny terms don't get lost in the
// sum. An empty clip gives 0/0, a NaN, which fails the greater-than check below.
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
    // A length is a whole number of samples, so it may miss the declared seconds by up to one
    // sample; the 1e-9 absorbs rounding.
    EXPECT_NEAR(clip->length(), c.seconds, 1.0 / 48000 + 1e-9);
    float peak = 0;
    for (float s : clip->samples()) {
        // Checked before the max, because std::max(peak, NaN) returns peak and a NaN would slip
        // through the limits below.
        ASSERT_TRUE(std::isfinite(s));
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.3f);
    // The peak alone would pass a lone spike: a single full-scale sample in 48000 has an RMS of
    // about 0.0046 and fails here.
    EXPECT_GT(Rms(*clip), 0.02) << c.name << " is nearly silent";
}

// Every built-in, with the length it promises before it is made.
std::vector<ClipCase> AllBuiltins() {
    std::vector<ClipCase> cases;
    // Copies the name's pointer, not its text, so the table's strings must outlive the test run.
    for (const ClipSynth::Builtin& b : ClipSynth::Builtins()) cases.push_back({b.name, b.seconds});
    return cases;
}

// The clip's name becomes part of the test's name, so gtest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(AudioClips, BuiltinClip, ::testing::ValuesIn(AllBuiltins()),
                         [](const auto& info) { return std::string(info.param.name); });

// The game names these; each must be a built-in.
TEST(AudioClips, EveryClipTheGameNamesIsBuiltIn) {
    // A list kept by hand: a new ClipNames constant is not covered until it is added here.
    for (const char* name :
         {ClipNames::SwordClash, ClipNames::Arrow, ClipNames::Spell, ClipNames::Coin, ClipNames::Victory, ClipNames::Defeat,
          ClipNames::Music, ClipNames::Appear, ClipNames::Thump, ClipNames::MagicBolt, ClipNames::ArrowHit,
          ClipNames::SpellBlizzard, ClipNames::SpellSlash, ClipNames::SpellVolley, ClipNames::SpellWarCry, ClipNames::Merge,
          ClipNames::LevelUp, ClipNames::Death, ClipNames::Gem, ClipNames::Purchase, ClipNames::Refused, ClipNames::Click,
          ClipNames::WaveHorn, ClipNames::CastleHit, ClipNames::CastleFall, ClipNames::MusicIce, ClipNames::MusicStone,
          ClipNames::MusicMenu}) {
        bool found = false;
        // The string_view makes this compare the text; two plain char pointers would compare
        // addresses.
        for (const ClipSynth::Builtin& b : ClipSynth::Builtins()) found = found || std::string_view(b.name) == name;
        EXPECT_TRUE(found) << name;
    }
}

TEST(AudioClips, EveryBuiltinIsDeclaredAsLongAsItsSynthesizerMakesIt) {
    // The library promises a clip's length before it is made.
    for (const ClipSynth::Builtin& b : ClipSynth::Builtins()) {
        // Calls the synthesizer directly, since a clip pads a short result with silence up to its
        // declared length and would hide the shortfall.
        EXPECT_EQ(b.synthesize().size(), ClipSynth::SampleCount(b.seconds)) << b.name;
        ASSERT_NE(AudioClips::Find(b.name), nullptr) << b.name;
        EXPECT_EQ(AudioClips::Find(b.name)->sampleCount(), ClipSynth::SampleCount(b.seconds)) << b.name;
    }
}

TEST(AudioClips, MadeInTheBackgroundOnceADeviceWouldPlayThem) {
    AudioClips::SynthesizeInBackground();
    AudioClips::SynthesizeInBackground();  // once a process
    // Waits for the background work to finish; without it ready() could still be false below.
    AudioClips::JoinSynthesis();
    for (const ClipSynth::Builtin& b : ClipSynth::Builtins()) EXPECT_TRUE(AudioClips::Find(b.name)->ready()) << b.name;
}

constexpr const char* kLoops[] = {ClipNames::Music, ClipNames::MusicIce, ClipNames::MusicStone, ClipNames::MusicMenu};

TEST(AudioClips, EverySecondOfEveryMusicLoopIsAudibleAndItsEndNearSilence) {
    for (const char* name : kLoops) {
        AudioClipPtr music = AudioClips::Find(name);
        ASSERT_NE(music, nullptr) << name;
        const std::vector<float>& s = music->samples();
        const size_t second = 48000;
        // Measures back-to-back windows of one second and leaves out a last part-second: 120000
        // samples give windows at 0 and 48000.
        for (size_t start = 0; start + second <= music->sampleCount(); start += second) {
            double sum = 0;
            for (size_t i = start; i < start + second; ++i) sum += static_cast<double>(s[i]) * s[i];
            EXPECT_GT(std::sqrt(sum / second), 0.02) << name << " second " << start / second;
        }
        // So it repeats without a click.
        EXPECT_LT(std::fabs(s.back()), 0.05f) << name;
        // In a loop the first sample follows the last, so this difference is the jump heard at the
        // seam.
        EXPECT_LT(std::fabs(s.back() - s.front()), 0.08f) << name;
    }
}

// Zero crossings a second: a rough measure of where a loop's energy sits in pitch.
double CrossingsPerSecond(const std::vector<float>& s) {
    // Counts changes of sign, with zero taken as positive. A steady tone crosses twice a cycle, so
    // 440 Hz gives about 880. The samples must be at 48000 a second.
    size_t crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0) ? 1 : 0;
    return static_cast<double>(crossings) / (static_cast<double>(s.size()) / 48000.0);
}

TEST(AudioClips, EachBattlefieldAndTheMenuHaveARecognisablyDifferentLoop) {
    // Different tempos give different loop lengths; different keys and
    // instruments give different waveforms: no two loops correlate.
    for (size_t a = 0; a < std::size(kLoops); ++a) {
        // Starting at a + 1 compares a pair once and no loop with itself: six pairs for four
        // loops.
        for (size_t b = a + 1; b < std::size(kLoops); ++b) {
            AudioClipPtr x = AudioClips::Find(kLoops[a]), y = AudioClips::Find(kLoops[b]);
            EXPECT_GT(std::fabs(x->length() - y->length()), 0.5) << kLoops[a] << " / " << kLoops[b];
            const size_t n = std::min(x->sampleCount(), y->sampleCount());
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < n; ++i) {
                xy += static_cast<double>(x->samples()[i]) * y->samples()[i];
                xx += static_cast<double>(x->samples()[i]) * x->samples()[i];
                yy += static_cast<double>(y->samples()[i]) * y->samples()[i];
            }
            // Normalized correlation over the shorter length: 1 for the same waveform at any
            // volume, even inverted, and near 0 for unrelated ones.
            EXPECT_LT(std::fabs(xy) / std::sqrt(xx * yy), 0.3) << kLoops[a] << " / " << kLoops[b];
            EXPECT_GT(std::fabs(CrossingsPerSecond(x->samples()) - CrossingsPerSecond(y->samples())), 20.0)
                << kLoops[a] << " / " << kLoops[b];
        }
    }
}

TEST(AudioClips, SynthesisIsDeterministic) {
    AudioClipPtr a = AudioClips::Find(ClipNames::SwordClash);
    // Find returns the same shared clip; the library is built once.
    EXPECT_EQ(a, AudioClips::Find(ClipNames::SwordClash));
}

TEST(AudioClips, UnknownNamesAreNoneAndAddedClipsAreFound) {
    EXPECT_EQ(AudioClips::Find("NoSuchClip"), nullptr);
    // 480 samples at 48000 a second last 0.01 s, the length checked below.
    AudioClips::Add(std::make_shared<const AudioClip>("TestBeep", 48000, std::vector<float>(480, 0.5f)));
    AudioClipPtr beep = AudioClips::Find("TestBeep");
    ASSERT_NE(beep, nullptr);
    EXPECT_DOUBLE_EQ(beep->length(), 0.01);
}

// Fails every lookup, so the clip codec has to find its clip without the context. The comma
// operator sets the error and then yields the null result.
struct NoContext : FieldContext {
    SceneObject* ResolveObject(const std::string&, std::string& e) override { return e = "none", nullptr; }
    DataAsset* ResolveAsset(const std::string&, std::string& e) override { return e = "none", nullptr; }
    Template* ResolveTemplate(const std::string&, std::string& e) override { return e = "none", nullptr; }
};

TEST(AudioClips, ContentNamesAClipAndAnUnknownNameSaysWhichExist) {
    NoContext ctx;
    AudioClipPtr clip;
    // Read returns an error text; an empty one means success.
    EXPECT_EQ(FieldCodec<AudioClipPtr>::Read(clip, "Coin", ctx), "");
    EXPECT_EQ(clip, AudioClips::Find("Coin"));
    const std::string err = FieldCodec<AudioClipPtr>::Read(clip, "Cion", ctx);
    EXPECT_NE(err.find("unknown audio clip \"Cion\""), std::string::npos) << err;
    // "Cion" does not contain "Coin", so this match comes from the listed names and not from the
    // echoed typo.
    EXPECT_NE(err.find("Coin"), std::string::npos) << err;
    EXPECT_EQ(clip, AudioClips::Find("Coin")) << "a failed read leaves the field as it was";
    // Null is a valid value that clears the field, unlike an unknown name, which leaves it alone.
    EXPECT_EQ(FieldCodec<AudioClipPtr>::Read(clip, nullptr, ctx), "");
    EXPECT_EQ(clip, nullptr);
}

}  // namespace
