#include "engine/animation/AnimationSystem.h"

#include <cstdlib>

#include "engine/animation/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
World* g_cachedWorld = nullptr;
AnimationSystem* g_cachedSystem = nullptr;

std::filesystem::path DefaultContentRoot() {
    if (const char* env = std::getenv("BRIGHTKEEP_CONTENT"); env && *env) return env;
#ifdef BRIGHTKEEP_CONTENT_DIR
    return BRIGHTKEEP_CONTENT_DIR;
#else
    return "content";
#endif
}
}  // namespace

AnimationSystem::AnimationSystem() : contentRoot(DefaultContentRoot()) {}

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
    if (path.empty() || path.find("..") != std::string::npos || std::filesystem::path(path).is_absolute())
        error = "animator controller \"" + path + "\": give a path inside the content folder (\"animation/name.json\")";
    else
        c = AnimatorController::LoadFile((contentRoot / path).string(), "content/" + path, error);
    if (!c) ReportOnce("load:" + path, error);
    _controllers[path] = c;
    return c;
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
        _animators[static_cast<size_t>(a->_slot)] = nullptr;
        ++_holes;
    }
    a->_system = nullptr;
    a->_slot = -1;
}

void AnimationSystem::Run(FrameStep step) {
    if (step != FrameStep::Animate) return;
    const float dt = Time::deltaTime();
    // Animators enabled during the pass start next frame; ones that leave are skipped.
    const size_t n = _animators.size();
    for (size_t i = 0; i < n; ++i)
        if (Animator* a = _animators[i]) a->Advance(dt);
    if (_holes > 0) {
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
