// AnimationSystem: advances every active, enabled Animator once per frame in
// the Animate step (Frame.h), in the order they were enabled, by the
// frame's game time. It also loads controllers (once per path, for the
// world's life) and keeps the set of content mistakes already reported, so
// that each is said once.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/World.h"

namespace Engine {

class Animator;

class AnimationSystem final : public System {
public:
    AnimationSystem();
    ~AnimationSystem() override;

    // The current world's animation system (made on first use).
    [[nodiscard]] static AnimationSystem& Current();

    // Where controller paths are looked up; empty (the default) = the root of
    // the world's content database, else ContentDatabase::DefaultRoot().
    std::filesystem::path contentRoot;
    [[nodiscard]] std::filesystem::path ContentRoot() const;

    // The controller at `path` under contentRoot ("animation/warrior.json"),
    // loaded once; nullptr when it cannot be loaded (reported once).
    std::shared_ptr<const AnimatorController> LoadController(const std::string& path);

    // Logs `message` as an error the first time `key` is reported; true then.
    bool ReportOnce(const std::string& key, const std::string& message);

    [[nodiscard]] int AnimatorCount() const noexcept { return static_cast<int>(_animators.size()) - _holes; }

    void Run(FrameStep step) override;
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::Animate}; }

private:
    friend class Animator;
    void Register(Animator* a);
    void Unregister(Animator* a);

    std::vector<Animator*> _animators;  // enable order; nullptr = left during a pass
    int _holes = 0;
    std::map<std::string, std::shared_ptr<const AnimatorController>> _controllers;  // nullptr: failed
    std::set<std::string> _reported;
};

}  // namespace Engine
