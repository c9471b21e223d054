/*
 * Makes clip samples on demand and keeps the process-wide table of clips by name. A clip built
 * from a synthesizer starts empty; the first samples() call fills it under a once flag, then sets
 * an atomic flag that lets later readers skip the wait. The table is one static object behind a
 * mutex, and lookups register the built-ins before they lock it. Background synthesis works from a
 * copied list of pointers and does not hold that lock.
 */
#include "engine/audio/AudioClip.h"

#include <map>
#include <mutex>
#include <thread>

#include "engine/audio/ClipSynth.h"

namespace Engine {

AudioClip::AudioClip(std::string name, int sampleRate, std::vector<float> samples)
    : _name(std::move(name)),
      _sampleRate(sampleRate > 0 ? sampleRate : ClipSynth::kSynthSampleRate),
      _count(samples.size()),
      _ready(true),
      _samples(std::move(samples)) {}

// Without a synthesizer the clip is ready at once as `sampleCount` zeros, so samples() cannot call
// a null function.
AudioClip::AudioClip(std::string name, int sampleRate, size_t sampleCount, Synthesizer synthesize)
    : _name(std::move(name)),
      _sampleRate(sampleRate > 0 ? sampleRate : ClipSynth::kSynthSampleRate),
      _count(sampleCount),
      _synthesize(synthesize),
      _ready(synthesize == nullptr) {
    if (!synthesize) _samples.assign(sampleCount, 0.0f);
}

const std::vector<float>& AudioClip::samples() const {
    if (ready()) return _samples;
    std::call_once(_made, [this] {
        std::vector<float> s = _synthesize();
        // The count was given before the samples existed, and length() and the mixer rely on it:
        // of 100 promised samples, 98 made ones gain two zeros and 103 lose three.
        s.resize(_count, 0.0f);
        _samples = std::move(s);
        // Set last, with release order: a thread that reads true through ready() also sees the
        // finished vector, which does not change again.
        _ready.store(true, std::memory_order_release);
    });
    return _samples;
}

namespace {

struct Library {
    std::mutex mutex;
    std::map<std::string, AudioClipPtr, std::less<>> clips;
    // Keeps the registered clips even when Add replaces one in `clips`, so synthesis still makes
    // the originals.
    std::vector<AudioClipPtr> builtins;
    std::once_flag synthesisStarted;
    std::thread synthesis;

    // Destroying a thread that is still joinable terminates the process, so the join comes first.
    ~Library() {
        if (synthesis.joinable()) synthesis.join();
    }
};

Library& TheLibrary() {
    static Library lib;
    return lib;
}

}  // namespace

// The first call locks the library mutex, so callers run this before they lock it themselves; the
// other order would deadlock.
void AudioClips::EnsureBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] {
        Library& lib = TheLibrary();
        std::lock_guard lock(lib.mutex);
        for (const ClipSynth::Builtin& b : ClipSynth::Builtins()) {
            auto clip = std::make_shared<const AudioClip>(b.name, ClipSynth::kSynthSampleRate,
                                                          ClipSynth::SampleCount(b.seconds), b.synthesize);
            lib.clips[b.name] = clip;
            lib.builtins.push_back(std::move(clip));
        }
    });
}

void AudioClips::SynthesizeInBackground() {
    EnsureBuiltins();
#ifdef __EMSCRIPTEN__
    return;  // the page has no threads: each clip is synthesized when it first plays
#endif
    Library& lib = TheLibrary();
    std::call_once(lib.synthesisStarted, [&lib] {
        std::vector<AudioClipPtr> clips;
        {
            std::lock_guard lock(lib.mutex);
            clips = lib.builtins;
        }
        lib.synthesis = std::thread([clips = std::move(clips)] {
            for (const AudioClipPtr& c : clips) (void)c->samples();
        });
    });
}

void AudioClips::JoinSynthesis() {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    if (lib.synthesis.joinable()) lib.synthesis.join();
}

void AudioClips::SynthesizeAll() {
    EnsureBuiltins();
    std::vector<AudioClipPtr> clips;
    {
        Library& lib = TheLibrary();
        std::lock_guard lock(lib.mutex);
        clips = lib.builtins;
    }
    for (const AudioClipPtr& c : clips) (void)c->samples();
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
    // Registering first matters: built-ins registered later would overwrite an added clip of the
    // same name.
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

// An empty string means success; on an error `v` keeps its old clip.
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
