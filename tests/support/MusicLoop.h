// A music loop playing under a test's sounds, as a battle's own music would:
// the ice castle's loop at half volume through the music group.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace Testing {

inline Engine::AudioSource* PlayMusicLoop(Engine::World& world) {
    auto* music = world.CreateObject("Music")->AddComponent<Engine::AudioSource>();
    music->clip = Engine::AudioClips::Find(Engine::ClipNames::MusicIce);
    music->output = Engine::MixerGroup::Music;
    music->loop = true;
    music->volume = 0.5f;
    music->Play();
    return music;
}

}  // namespace Testing
