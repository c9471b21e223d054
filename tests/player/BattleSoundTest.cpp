// A scripted battle heard through the mixer: the tap battle played by the
// autoplayer, then a refused purchase, a pressed button, the opponent's
// castle felled (victory) and, in a second match, the player's (defeat). The
// audio system mixes every frame's time into a buffer with the same function
// the device callback calls, in step with the fixed clock, and every cue's
// start is noted with its place in that buffer.
//
// Frames are real time (audio time): a paused game still sounds.
//
// The battle is played twice with the same seed: once with the music group
// silenced by the stored music volume, so the sound effects stand alone and
// every moment a cue started can be found in the output (and every moment
// no sound plays is exact silence), and once with the music at full volume,
// to hear it under the battle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Harness.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "MusicLoop.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/World.h"
#include "engine/settings/StoredSettings.h"
#include "engine/ui/UITestDriver.h"
#include "game/foundations/RunStats.h"
#include "game/effects/SoundCues.h"
#include "game/foundations/PrefsCenter.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/managers/cards/CardManager.h"
#include "game/managers/progression/PlayerStatsManager.h"
#include "game/placeables/Building.h"
#include "game/ui/settings/GameSettings.h"
#include "player/Autoplayer.h"

namespace {

using Corvalis::Scripts::Managers::CardManager;
using Corvalis::Scripts::Managers::GameplayManager;
using Corvalis::Scripts::Managers::PlayerStatsManager;
using Corvalis::Scripts::Managers::SoundCue;
using Corvalis::Scripts::Managers::SoundCues;
using Corvalis::Scripts::Placeables::Building;
using Corvalis::Scripts::UI::GameSettings;

constexpr int kRate = Engine::AudioMixer::kSampleRate;

struct Start {
    SoundCue cue;
    size_t frame;    // output frame at which it begins
    size_t frames;   // how long it sounds, in output frames
};

struct Heard {
    std::vector<float> samples;  // interleaved stereo
    std::vector<Start> starts;
    [[nodiscard]] size_t Frames() const { return samples.size() / 2; }
    // Frames during which some cue's sound plays.
    [[nodiscard]] std::vector<bool> Sounding() const {
        std::vector<bool> on(Frames(), false);
        for (const Start& s : starts)
            for (size_t f = s.frame; f < std::min(s.frame + s.frames, on.size()); ++f) on[f] = true;
        return on;
    }
    [[nodiscard]] double Rms(size_t from, size_t to) const {
        to = std::min(to, Frames());
        if (to <= from) return 0;
        double sum = 0;
        for (size_t i = 2 * from; i < 2 * to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
        return std::sqrt(sum / static_cast<double>(2 * (to - from)));
    }
};

// Plays the scripted battle and returns what it sounded like.
Heard PlayScriptedBattle(int musicVolumePercent) {
    Heard heard;
    Testing::Harness h;
    Engine::StoredSettings::Open(h.dataDir.path());
    Corvalis::Scripts::ApplicationCore::RunStats::Reset();
    Engine::Log::ResetErrorCount();
    Engine::ContentDatabase::Install(h.world);
    const bool wasDevelopment = Engine::Platform::IsDevelopmentBuild();
    Engine::Platform::SetDevelopmentBuild(true);  // every error line is written, to be shown here
    Engine::UITestDriver ui{h.world};
    using Corvalis::Scripts::Utils::PrefsCenter;
    PrefsCenter::SetArcherUnlocked(true);
    PrefsCenter::SetMageUnlocked(true);
    PrefsCenter::SetGold(3000);  // for the autoplayer's purchases
    GameSettings::SetMusicVolume(musicVolumePercent);

    Engine::AudioSystem& audio = h.world.GetSystem<Engine::AudioSystem>();
    audio.SetOfflineSink([&heard](const float* s, int frames) { heard.samples.insert(heard.samples.end(), s, s + 2 * frames); });
    SoundCues::Reset();
    SoundCues::SetStartObserver([&heard](SoundCue cue, const Engine::AudioClip& clip, float pitch) {
        const size_t frames = static_cast<size_t>(std::ceil(static_cast<double>(clip.sampleCount()) / pitch)) + 2;
        heard.starts.push_back({cue, heard.Frames(), frames});
    });
    GameSettings::ApplyVolumes();

    auto load = [&] {
        std::string error;
        EXPECT_TRUE(h.world.LoadSceneNow("TapBattle", Engine::LoadSceneMode::Single, &error)) << error;
        EXPECT_TRUE(h.StepUntil([] { return CardManager::Instance() && CardManager::Instance()->Cards().size() == 4; }, 120));
        // The tap battle has no music of its own: the ice castle's loop plays under it.
        Testing::PlayMusicLoop(h.world);
    };
    auto castle = [](bool opponents) {
        GameplayManager* match = GameplayManager::Instance();
        Engine::SceneObject* c = opponents ? match->OpponentCastle() : match->PlayersCastle();
        return c ? c->Get<Building>() : nullptr;
    };

    // A castle falls as to a last blow, once it stands on the field (not between waves).
    auto fell = [&](bool opponents) {
        EXPECT_TRUE(h.StepUntil([&] { return castle(opponents) && castle(opponents)->IsRegistered(); }, 600));
        if (Building* b = castle(opponents)) b->SufferDamage(b->hitPoints + 1);
    };

    load();
    Player::Autoplayer::Install(h.world, 5);
    h.world.StepFrames(2100);  // spawns, blows, shots, spells, merges, deaths, rewards, purchases, waves
    h.world.Destroy(Engine::World::Current().FindFirst<Player::Autoplayer>()->gameObject());
    h.world.StepFrames(30);

    PlayerStatsManager::Instance()->SpendGold(PlayerStatsManager::Instance()->Gold() + 1);  // refused
    h.world.StepFrames(30);
    EXPECT_TRUE(ui.Click("HUD/Battle/Pause/PauseButton"));
    h.world.StepFrames(18);
    EXPECT_TRUE(ui.Click("HUD/Battle/Pause/Overlay/ResumeButton"));
    h.world.StepFrames(30);
    fell(true);  // victory
    h.world.StepFrames(240);

    load();
    h.world.StepFrames(60);
    fell(false);  // defeat
    h.world.StepFrames(240);

    SoundCues::SetStartObserver(nullptr);
    audio.SetOfflineSink(nullptr);
    EXPECT_EQ(Engine::Log::ErrorCount(), 0);
    for (const auto& line : h.log.Lines())
        if (line.level == Engine::LogLevel::Error || line.text.find("rror") != std::string::npos) ADD_FAILURE() << line.text;
    Engine::StoredSettings::Close();
    Engine::Platform::SetDevelopmentBuild(wasDevelopment);
    return heard;
}

TEST(BattleSound, EveryMomentOfABattleIsHeardOverSilenceAndTheMusicPlaysUnderIt) {
    const Heard effects = PlayScriptedBattle(0);
    ASSERT_GT(effects.Frames(), static_cast<size_t>(40 * kRate));

    // Every cue was started, and each start is heard within 60 ms of its moment.
    std::map<SoundCue, int> started;
    for (const Start& s : effects.starts) {
        ++started[s.cue];
        EXPECT_GT(effects.Rms(s.frame, s.frame + kRate * 6 / 100), 0.003)
            << SoundCues::Name(s.cue) << " at " << static_cast<double>(s.frame) / kRate << " s is not heard";
    }
    for (int c = 0; c < static_cast<int>(SoundCue::Count); ++c)
        EXPECT_GT(started[static_cast<SoundCue>(c)], 0) << SoundCues::Name(static_cast<SoundCue>(c)) << " never played";

    // Where no sound plays, the output is exact silence; and there are such stretches.
    const std::vector<bool> sounding = effects.Sounding();
    size_t silentFrames = 0, loudWhereSilent = 0;
    for (size_t f = 0; f < effects.Frames(); ++f) {
        if (sounding[f]) continue;
        ++silentFrames;
        if (effects.samples[2 * f] != 0.0f || effects.samples[2 * f + 1] != 0.0f) ++loudWhereSilent;
    }
    EXPECT_GT(silentFrames, static_cast<size_t>(kRate / 2)) << "the battle has quiet moments";
    EXPECT_EQ(loudWhereSilent, 0u) << "sound where no cue plays";

    // The battle with its music: every second has the music under it, the quiet moments too.
    const Heard full = PlayScriptedBattle(100);
    for (size_t second = 1; second + 1 < full.Frames() / kRate; ++second)
        EXPECT_GT(full.Rms(second * kRate, (second + 1) * kRate), 0.02) << "second " << second << " has no music";
    const std::vector<bool> cues = full.Sounding();
    double musicOnly = 0;
    for (size_t f = 0; f < full.Frames(); ++f)
        if (!cues[f]) musicOnly = std::max(musicOnly, static_cast<double>(std::fabs(full.samples[2 * f])));
    EXPECT_GT(musicOnly, 0.05) << "the quiet moments of the battle carry the music";
}

}  // namespace
