// The SDL device path: SDL's dummy driver runs the callback in real time.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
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
