// The world's tween runner: owns every playing tween and advances them once a
// frame in the Tweens step (engine/core/Frame.h), scaled ones by the game
// delta and unscaled ones by the unscaled delta.
//
// Tweens made during a frame join at the start of the next Tweens step, so
// one made in Update takes its first step in the same frame, and one made
// from a tween callback in the next. Ended tweens are dropped after the pass;
// a tween whose target or link died is dropped without running anything.
// Steady state allocates nothing: the lists keep their capacity.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/World.h"

namespace Engine {

class TweenCore;

class TweenSystem final : public System {
public:
    TweenSystem();
    ~TweenSystem() override;

    // The system of the current world (made on first use).
    [[nodiscard]] static TweenSystem& Get();

    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::Tweens}; }
    void Run(FrameStep step) override;

    // One pass: every live tween advances by `scaledDelta` or `unscaledDelta`
    // seconds (tests and benchmarks call this directly).
    void Advance(float scaledDelta, float unscaledDelta);

    // ---- used by Tween and Sequence ------------------------------------------
    void Add(std::shared_ptr<TweenCore> tween);
    int KillAll(const Object* target, bool complete);
    int KillAll(bool complete);
    [[nodiscard]] int CountOf(const Object* target) const;
    // Live top-level tweens (waiting to join included).
    [[nodiscard]] int ActiveCount() const;

private:
    void JoinAdded();
    void DropEnded();

    std::vector<std::shared_ptr<TweenCore>> _active;
    std::vector<std::shared_ptr<TweenCore>> _added;  // made since the last pass began
    bool _advancing = false;
};

}  // namespace Engine
