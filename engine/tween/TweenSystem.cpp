/*
 * Keeps the world's tweens in two lists and steps them once per frame. New tweens wait in _added
 * until Advance moves them into _active, walks that list and then erases what ended. Killing only
 * marks a tween, so entries stay in place during the walk, and the kill and count methods must
 * skip marked or nested ones themselves.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/tween/TweenCore.h"

namespace Engine {

TweenSystem::TweenSystem() {
    _active.reserve(256);
    _added.reserve(64);
}

TweenSystem::~TweenSystem() {
    // No callbacks at shutdown: the objects they would touch are going too.
    for (auto& t : _active) t->Die();
    for (auto& t : _added) t->Die();
}

TweenSystem& TweenSystem::Get() { return World::Current().GetSystem<TweenSystem>(); }

void TweenSystem::Run(FrameStep step) {
    if (step == FrameStep::Tweens) Advance(Time::frameDelta(), Time::unscaledFrameDelta());
}

void TweenSystem::Add(std::shared_ptr<TweenCore> tween) { _added.push_back(std::move(tween)); }

void TweenSystem::JoinAdded() {
    // A tween put into a sequence after it was made is filtered out here, since the sequence steps
    // it. Moved entries leave null pointers behind, so the list must be cleared before anything
    // reads it.
    for (auto& t : _added)
        if (!t->nested && !t->killed) _active.push_back(std::move(t));
    _added.clear();
}

void TweenSystem::DropEnded() {
    _active.erase(std::remove_if(_active.begin(), _active.end(),
                                 [](const std::shared_ptr<TweenCore>& t) { return t->killed || t->nested; }),
                  _active.end());
}

void TweenSystem::Advance(float scaledDelta, float unscaledDelta) {
    if (_advancing) return;  // a callback stepping the world again: ignore
    JoinAdded();
    _advancing = true;
    // Tweens made during the pass go to _added, so this list does not grow while walked.
    const size_t count = _active.size();
    // An earlier tween's callback may have killed or paused this one, so the state is checked at
    // its turn. The raw pointer stays valid because nothing is erased before DropEnded.
    for (size_t i = 0; i < count; ++i) {
        TweenCore* t = _active[i].get();
        if (t->killed || t->nested || !t->playing) continue;
        if (!t->TargetAlive()) {
            t->Die();
            continue;
        }
        // With a scaled delta of 0.02 and a timeScale of 2, the tween advances 0.04 seconds.
        const double dt = double(t->unscaled ? unscaledDelta : scaledDelta) * t->timeScale;
        t->Step(dt);
    }
    _advancing = false;
    DropEnded();
}

int TweenSystem::KillAll(const Object* target, bool complete) {
    int n = 0;
    auto visit = [&](std::vector<std::shared_ptr<TweenCore>>& list) {
        // Index walk: killing may run callbacks that add tweens to _added.
        for (size_t i = 0; i < list.size(); ++i) {
            // The copy keeps the tween alive while its callbacks run, even if they grow _added and
            // move its storage.
            std::shared_ptr<TweenCore> t = list[i];
            if (t->killed || t->nested || t->target != target || target == nullptr) continue;
            t->Kill(complete);
            ++n;
        }
    };
    visit(_active);
    visit(_added);
    return n;
}

int TweenSystem::KillAll(bool complete) {
    int n = 0;
    auto visit = [&](std::vector<std::shared_ptr<TweenCore>>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            std::shared_ptr<TweenCore> t = list[i];
            if (t->killed || t->nested) continue;
            t->Kill(complete);
            ++n;
        }
    };
    visit(_active);
    visit(_added);
    return n;
}

int TweenSystem::CountOf(const Object* target) const {
    if (!target) return 0;
    int n = 0;
    // A tween whose target died stays listed until the next pass, hence the TargetAlive test.
    for (const auto& t : _active)
        if (!t->killed && !t->nested && t->target == target && t->TargetAlive()) ++n;
    for (const auto& t : _added)
        if (!t->killed && !t->nested && t->target == target && t->TargetAlive()) ++n;
    return n;
}

int TweenSystem::ActiveCount() const {
    int n = 0;
    for (const auto& t : _active)
        if (!t->killed && !t->nested && t->TargetAlive()) ++n;
    for (const auto& t : _added)
        if (!t->killed && !t->nested && t->TargetAlive()) ++n;
    return n;
}

}  // namespace Engine
