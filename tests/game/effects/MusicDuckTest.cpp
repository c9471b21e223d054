// The music dips under a loud one-off moment and comes back after it, heard
// through the mixer's own output (the function the device callback calls,
// fed in step with the fixed clock). The effects group is silenced, so the
// output is the music alone; the same music is mixed once more without the
// cue, so the two outputs differ only by the dip.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Harness.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "MusicLoop.h"
#include "engine/core/World.h"
#include "game/effects/SoundCues.h"

namespace {

using Corvalis::Scripts::Managers::SoundCue;
using Corvalis::Scripts::Managers::SoundCues;
constexpr int kRate = Engine::AudioMixer::kSampleRate;

// Two seconds of the ice castle's loop, then `cue` (unless Count), then six seconds more.
std::vector<float> MusicAround(SoundCue cue) {
    std::vector<float> heard;
    Testing::Harness h;
    Engine::AudioSystem& audio = h.world.GetSystem<Engine::AudioSystem>();
    audio.SetOfflineSink([&heard](const float* s, int frames) {
        for (int i = 0; i < frames; ++i) heard.push_back(s[2 * i]);
    });
    audio.mixer().SetFloat(Engine::MixerNames::SFXVolume, Engine::AudioMixer::kSilentDecibels);
    Testing::PlayMusicLoop(h.world);
    SoundCues::Reset();
    h.world.StepSeconds(2);
    if (cue != SoundCue::Count) {
        EXPECT_TRUE(SoundCues::Play(cue));
    }
    h.world.StepSeconds(6);
    audio.SetOfflineSink(nullptr);
    return heard;
}

double Rms(const std::vector<float>& s, double from, double to) {
    const size_t a = size_t(from * kRate), b = std::min(s.size(), size_t(to * kRate));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0;
}

TEST(MusicDuck, TheMusicDipsUnderALoudMomentForAsLongAsItSoundsAndComesBack) {
    const std::vector<float> alone = MusicAround(SoundCue::Count);
    ASSERT_GT(Rms(alone, 0.5, 2), 0.01) << "the music is heard";
    struct Case {
        SoundCue cue;
        const char* clip;
    };
    for (const Case c : {Case{SoundCue::Victory, Engine::ClipNames::Victory}, Case{SoundCue::Defeat, Engine::ClipNames::Defeat},
                         Case{SoundCue::CastleFalls, Engine::ClipNames::CastleFall},
                         Case{SoundCue::WaveAnnounced, Engine::ClipNames::WaveHorn}}) {
        SCOPED_TRACE(SoundCues::Name(c.cue));
        const std::vector<float> ducked = MusicAround(c.cue);
        ASSERT_EQ(ducked.size(), alone.size());
        const double cueAt = 2.0, sounds = Engine::AudioClips::Find(c.clip)->length();
        const double dip = Engine::AudioMixer::DecibelsToGain(SoundCues::RuleOf(c.cue).duckDecibels);
        EXPECT_NEAR(Rms(ducked, 0.5, cueAt - 0.05) / Rms(alone, 0.5, cueAt - 0.05), 1.0, 1e-3) << "untouched before";
        const double during = Rms(ducked, cueAt + 0.15, cueAt + sounds) / Rms(alone, cueAt + 0.15, cueAt + sounds);
        EXPECT_NEAR(during, dip, 0.02) << "held down while it sounds";
        EXPECT_LT(during, 0.5);
        const double back = cueAt + sounds + SoundCues::kDuckReleaseSeconds + 0.1;
        ASSERT_LT(back + 1, ducked.size() / double(kRate));
        EXPECT_NEAR(Rms(ducked, back, back + 1) / Rms(alone, back, back + 1), 1.0, 1e-3) << "back after it";
        // On the way back it rises, never overshooting what it was.
        const double rising = Rms(ducked, cueAt + sounds + 0.3, cueAt + sounds + 0.5) / Rms(alone, cueAt + sounds + 0.3, cueAt + sounds + 0.5);
        EXPECT_GT(rising, during);
        EXPECT_LT(rising, 1.0);
    }
    // An everyday sound leaves the music alone.
    const std::vector<float> blow = MusicAround(SoundCue::MeleeBlow);
    EXPECT_NEAR(Rms(blow, 2.0, 3.0) / Rms(alone, 2.0, 3.0), 1.0, 1e-3);
}

}  // namespace
