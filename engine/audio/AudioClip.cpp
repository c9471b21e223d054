#include "engine/audio/AudioClip.h"

#include <map>
#include <mutex>

#include "engine/audio/ClipSynth.h"

namespace Engine {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : _name(std::move(name)), _sampleRate(sampleRate > 0 ? sampleRate : ClipSynth::kSynthSampleRate), _samples(std::move(samples)) {}

namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, AudioClipPtr, std::less<>> clips;
};

Library& TheLibrary() {
    static Library lib;
    return lib;
}

void AddBuiltin(Library& lib, const char* name, std::vector<float> (*synth)()) {
    lib.clips[name] = std::make_shared<const AudioClip>(name, ClipSynth::kSynthSampleRate, synth());
}

}  // namespace

void AudioClips::EnsureBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] {
        Library& lib = TheLibrary();
        std::lock_guard lock(lib.mutex);
        AddBuiltin(lib, ClipNames::SwordClash, &ClipSynth::SwordClash);
        AddBuiltin(lib, ClipNames::Arrow, &ClipSynth::Arrow);
        AddBuiltin(lib, ClipNames::Spell, &ClipSynth::Spell);
        AddBuiltin(lib, ClipNames::Coin, &ClipSynth::Coin);
        AddBuiltin(lib, ClipNames::Victory, &ClipSynth::Victory);
        AddBuiltin(lib, ClipNames::Defeat, &ClipSynth::Defeat);
        AddBuiltin(lib, ClipNames::Music, &ClipSynth::MusicLoop);
    });
}

AudioClipPtr AudioClips::Find(std::string_view name) {
    EnsureBuiltins();
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    auto it = lib.clips.find(name);
    return it == lib.clips.end() ? nullptr : it->second;
}

void AudioClips::Add(AudioClipPtr clip) {
    if (!clip) return;
    EnsureBuiltins();
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    lib.clips[clip->name()] = std::move(clip);
}

std::vector<std::string> AudioClips::Names() {
    EnsureBuiltins();
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    std::vector<std::string> names;
    for (auto& [n, _] : lib.clips) names.push_back(n);
    return names;
}

std::string FieldCodec<AudioClipPtr>::Read(AudioClipPtr& v, const nlohmann::json& j, FieldContext&) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (!j.is_string()) return "expected an audio clip name, got " + DescribeJson(j);
    AudioClipPtr clip = AudioClips::Find(j.get<std::string>());
    if (!clip) {
        std::string known;
        for (auto& n : AudioClips::Names()) known += (known.empty() ? "" : ", ") + n;
        return "unknown audio clip " + DescribeJson(j) + " (one of: " + known + ")";
    }
    v = std::move(clip);
    return {};
}

}  // namespace Engine
