// Advances every enabled TimelinePlayer once per frame, in the Animation
// phase (Frame.h), in the order they were enabled.
#pragma once

#include <vector>

#include "engine/core/World.h"

namespace Engine {

class TimelinePlayer;

class TimelineSystem final : public System {
public:
    void Register(TimelinePlayer* director);
    void Unregister(TimelinePlayer* director);

    void RunPhase(Phase phase) override;
    [[nodiscard]] std::vector<Phase> Phases() const override { return {Phase::Animation}; }
    [[nodiscard]] int Order() const override { return 100; }  // after the animators

private:
    std::vector<TimelinePlayer*> _directors;  // raw; removed in their OnDisable
    bool _running = false;
    bool _holes = false;
};

}  // namespace Engine
