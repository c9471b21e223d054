// The main thread's cost of the battle's sounds: 500 fighters (250 a side,
// one in five an archer) paired off in reach of each other, so every frame
// holds blows, shots, arrivals and, as the weaker fall, deaths and their
// rewards. Each iteration is one World::Step; its time is what the frame
// spent inside SoundCues::Play (limits checked, voices found, commands
// posted), the whole of the sound work a frame does on the main thread.
//
//   BM_SoundStartsPerFrame   per-frame time (manual), with counters: calls
//                            and starts per frame, the worst frame in ms
//   BM_StartOneSound         accepted starts on a mixer filling up (items/s
//                            is starts a second): the price of a voice
#include <benchmark/benchmark.h>

#include <algorithm>

#include <gtest/gtest.h>  // the battle fixture reports its set-up through it

#include "BattleFixture.h"
#include "engine/audio/AudioSystem.h"
#include "game/effects/SoundCues.h"

namespace {

using Corvalis::Scripts::Managers::SoundCue;
using Corvalis::Scripts::Managers::SoundCues;

void BM_SoundStartsPerFrame(benchmark::State& state) {
    const int fighters = static_cast<int>(state.range(0));
    Testing::Battle b;
    b.fighterData->hitPoints = 400;  // most stand through the measured frames; a few fall
    // Four pairs a frame, as cards and waves bring them in.
    for (int i = 0; i < fighters / 2; ++i) {
        const float x = -10.0f + static_cast<float>(i % 20);
        const float z = -6.0f + 1.5f * static_cast<float>(i / 20);
        const auto* card = i % 5 == 4 ? b.archerCard : b.fighterCard;
        b.Spawn(card, {x, 0, z}, Testing::Faction::Player);
        b.Spawn(card, {x, 0, z + 0.9f}, Testing::Faction::Opponent);
        if (i % 4 == 3) b.h.world.Step();
    }
    b.h.world.StepFrames(60);  // the fight is under way
    // Blows keep the second they first fell on, so most of a second's blows
    // land in one frame: that frame is the worst case the limits must absorb.
    SoundCues::Reset();
    SoundCues::SetMeasuring(true);
    double worst = 0;
    uint64_t frames = 0, startedBefore = 0;
    for (int c = 0; c < static_cast<int>(SoundCue::Count); ++c) startedBefore += SoundCues::Started(static_cast<SoundCue>(c));
    for (auto _ : state) {
        const double before = SoundCues::SecondsSpent();
        b.h.world.Step();
        const double spent = SoundCues::SecondsSpent() - before;
        worst = std::max(worst, spent);
        state.SetIterationTime(spent);
        ++frames;
    }
    SoundCues::SetMeasuring(false);
    uint64_t started = 0;
    for (int c = 0; c < static_cast<int>(SoundCue::Count); ++c) started += SoundCues::Started(static_cast<SoundCue>(c));
    state.counters["callsPerFrame"] = static_cast<double>(SoundCues::Calls()) / static_cast<double>(frames);
    state.counters["startsPerFrame"] = static_cast<double>(started - startedBefore) / static_cast<double>(frames);
    state.counters["worstFrameMs"] = worst * 1e3;
    state.counters["voices"] = b.h.world.GetSystem<Engine::AudioSystem>().mixer().ActiveVoiceCount();
}
BENCHMARK(BM_SoundStartsPerFrame)->Arg(500)->Iterations(600)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_StartOneSound(benchmark::State& state) {
    // Voices fill from the first free one: the later starts scan further, as in a busy battle.
    constexpr int kBatch = Engine::AudioMixer::kMaxVoices - 4;
    Engine::AudioMixer mixer;
    Engine::AudioClipPtr clip = Engine::AudioClips::Find(Engine::ClipNames::SwordClash);
    int64_t starts = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(mixer.Play({clip, Engine::MixerGroup::SFX, 0.5f, 1.0f, false, 0, 0}));
        starts += kBatch;
        state.PauseTiming();
        mixer.StopAll();
        mixer.Mix(nullptr, 1);
        mixer.Pump();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(starts);
}
BENCHMARK(BM_StartOneSound);

}  // namespace
