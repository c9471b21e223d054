// The SDL device path: SDL's dummy driver runs the callback in real time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <thread>

#include "Harness.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Platform.h"

using namespace Engine;

TEST(AudioDevice, TheDummyDriverPullsMixedFramesThroughTheCallback) {
    Testing::Harness h;
    AudioSystem& audio = h.world.GetSystem<AudioSystem>();
    ASSERT_TRUE(audio.OpenDevice("dummy")) << SDL_GetError();
    EXPECT_TRUE(audio.HasDevice());
    h.world.CreateScene("Test");
    auto* source = h.world.CreateObject("Speaker")->AddComponent<AudioSource>();
    source->clip = AudioClips::Find(ClipNames::Music);
    source->loop = true;
    source->Play();
    // The callback runs on a thread of its own, so the test polls. At 48 kHz, 4096 frames take
    // about 85 ms; the five-second limit keeps a stuck driver from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (audio.mixer().MixedFrames() < 4096 && std::chrono::steady_clock::now() < deadline) {
        h.world.Step();  // the main thread goes on while the callback mixes
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(audio.mixer().MixedFrames(), 4096u);
    // The source's position moves only if its voice was really mixed, so this ties the callback's
    // progress to this sound.
    EXPECT_GT(source->time(), 0.0);
    audio.CloseDevice();
    EXPECT_FALSE(audio.HasDevice());
}

TEST(AudioDevice, HeadlessOpensNoDeviceAndSaysSoOnce) {
    Testing::Harness h;
    // The headless flag belongs to the process, not to the harness, so it is saved here and put
    // back for the tests that follow.
    const bool wasHeadless = Platform::IsHeadless();
    Platform::SetHeadless(true);
    AudioSystem& audio = h.world.GetSystem<AudioSystem>();
    EXPECT_FALSE(audio.OpenDevice());
    EXPECT_FALSE(audio.OpenDevice());
    Platform::SetHeadless(wasHeadless);
    // Both attempts fail, but they share a single log line, and that line is not an error.
    EXPECT_EQ(h.log.Count("audio: headless, no audio device"), 1);
    EXPECT_EQ(h.log.Errors(), 0);
}

TEST(AudioDevice, AnUnknownDriverFailsSoftWithOneInfoLine) {
    Testing::Harness h;
    AudioSystem& audio = h.world.GetSystem<AudioSystem>();
    // The failure comes back as the return value and one log line; the error count stays at zero.
    EXPECT_FALSE(audio.OpenDevice("no-such-driver"));
    EXPECT_EQ(h.log.Count("audio: no audio device"), 1);
    EXPECT_EQ(h.log.Errors(), 0);
    h.world.StepFrames(2);  // and the world goes on without sound
}

// SDL's disk driver writes what the callback mixed into a file: a sound
// played from the main thread reaches it while the main thread only sleeps,
// so the mixing runs on the audio thread. Silence before the sound, energy
// after it.
TEST(AudioDevice, TheDiskDriverWritesWhatTheAudioThreadMixed) {
    Testing::Harness h;
    const std::string file = (h.dataDir.path() / "out.raw").string();
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // ms between buffers: quick, and still the real callback thread
    AudioSystem& audio = h.world.GetSystem<AudioSystem>();
    AudioClips::SynthesizeAll();
    ASSERT_TRUE(audio.OpenDevice("disk")) << SDL_GetError();
    auto wait = [&](uint64_t frames) {
        const uint64_t until = audio.mixer().MixedFrames() + frames;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (audio.mixer().MixedFrames() < until && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // no world step: the main thread does nothing
        return audio.mixer().MixedFrames() >= until;
    };
    ASSERT_TRUE(wait(AudioMixer::kSampleRate / 4));
    const uint64_t playedAt = audio.mixer().MixedFrames();
    AudioClipPtr clash = AudioClips::Find(ClipNames::SwordClash);
    ASSERT_NE(audio.mixer().Play({clash, MixerGroup::SFX, 1.0f}), 0u);
    ASSERT_TRUE(wait(AudioMixer::kSampleRate));
    audio.CloseDevice();
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    std::FILE* f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<float> samples;
    float buffer[4096];
    for (size_t n; (n = std::fread(buffer, sizeof(float), 4096, f)) > 0;) samples.insert(samples.end(), buffer, buffer + n);
    std::fclose(f);
    ASSERT_GE(samples.size(), static_cast<size_t>(2 * (playedAt + AudioMixer::kSampleRate / 2)));
    auto rms = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        return std::sqrt(sum / static_cast<double>(2 * (to - from)));
    };
    EXPECT_EQ(rms(0, playedAt - 2048), 0.0) << "silence before anything plays";
    // The play lands within a buffer or two of the moment it was posted.
    EXPECT_GT(rms(playedAt, playedAt + AudioMixer::kSampleRate / 4), 0.02);
    const size_t after = playedAt + AudioMixer::kSampleRate / 2 + 4096;  // the clash has ended
    EXPECT_EQ(rms(after, samples.size() / 2), 0.0);
}
