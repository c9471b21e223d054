/*
 * Keeps the list of enabled animators, advances them in the Animate step and hands out shared
 * controllers. An Animator registers itself when enabled and remembers its slot, so leaving needs
 * no search: the slot becomes null and Run closes the gaps after its pass. Load results and
 * reported mistakes are kept for the system's life.
 */
#include "engine/animation/AnimationSystem.h"


#include "engine/animation/Animator.h"
#include "engine/content/ContentDatabase.h"
#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
// Remembers the last world's system to spare the lookup. The destructor clears the pair, or a new
// world at the same address would be given a dead system.
World* g_cachedWorld = nullptr;
AnimationSystem* g_cachedSystem = nullptr;

}  // namespace

AnimationSystem::AnimationSystem() = default;

// Animators may outlive the system; with _system null, their OnDisabled no longer calls into it.
AnimationSystem::~AnimationSystem() {
    for (Animator* a : _animators)
        if (a) {
            a->_system = nullptr;
            a->_slot = -1;
        }
    if (g_cachedSystem == this) {
        g_cachedSystem = nullptr;
        g_cachedWorld = nullptr;
    }
}

AnimationSystem& AnimationSystem::Current() {
    World& w = World::Current();
    if (g_cachedWorld == &w && g_cachedSystem) return *g_cachedSystem;
    AnimationSystem& s = w.GetSystem<AnimationSystem>();
    g_cachedWorld = &w;
    g_cachedSystem = &s;
    return s;
}

std::shared_ptr<const AnimatorController> AnimationSystem::LoadController(const std::string& path) {
    auto it = _controllers.find(path);
    if (it != _controllers.end()) return it->second;
    std::string error;
    std::shared_ptr<const AnimatorController> c;
    const std::filesystem::path root = ContentRoot();
    std::string problem;
    const std::string normal = ContentDatabase::NormalizePath(path, problem);
    if (normal.empty()) {
        error = "animator controller \"" + path + "\": " + problem + " (give a path such as \"animation/name.json\")";
    } else {
        const std::string shown = ContentDatabase::RootName(root) + "/" + normal;
        const std::filesystem::path full = Files::ResolveUnderRoot(root, normal, problem);
        if (full.empty()) error = shown + ": " + problem + "; content stays inside the content root";
        else c = AnimatorController::LoadFile(full.string(), shown, error);
    }
    if (!c) ReportOnce("load:" + path, error);
    // Failures are stored as null too, so a broken path is tried once. The key is the path as
    // given, before normalising.
    _controllers[path] = c;
    return c;
}

std::filesystem::path AnimationSystem::ContentRoot() const {
    return contentRoot.empty() ? ContentDatabase::CurrentRoot() : contentRoot;
}

bool AnimationSystem::ReportOnce(const std::string& key, const std::string& message) {
    if (!_reported.insert(key).second) return false;
    Log::Error(message);
    return true;
}

void AnimationSystem::Register(Animator* a) {
    if (a->_system == this) return;
    a->_system = this;
    a->_slot = static_cast<int>(_animators.size());
    _animators.push_back(a);
}

void AnimationSystem::Unregister(Animator* a) {
    if (a->_system != this) return;
    if (a->_slot >= 0 && static_cast<size_t>(a->_slot) < _animators.size() && _animators[static_cast<size_t>(a->_slot)] == a) {
        // Nulled, not erased: Run may be walking the list, and the other animators' slots must
        // stay right.
        _animators[static_cast<size_t>(a->_slot)] = nullptr;
        ++_holes;
    }
    a->_system = nullptr;
    a->_slot = -1;
}

void AnimationSystem::Run(FrameStep step) {
    if (step != FrameStep::Animate) return;
    const float dt = Time::frameDelta();
    // Animators enabled during the pass start next frame; ones that leave are skipped.
    const size_t n = _animators.size();
    // Walks by index because an event handler may enable an animator, and the push_back can move
    // the array.
    for (size_t i = 0; i < n; ++i)
        if (Animator* a = _animators[i]) a->Advance(dt);
    if (_holes > 0) {
        // Closes gaps in order: A, null, C becomes A, C, and C's slot goes from 2 to 1.
        size_t w = 0;
        for (Animator* a : _animators)
            if (a) {
                a->_slot = static_cast<int>(w);
                _animators[w++] = a;
            }
        _animators.resize(w);
        _holes = 0;
    }
}

}  // namespace Engine
