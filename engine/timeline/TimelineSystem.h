// Advances every enabled TimelinePlayer once per frame, in the Timelines
// step (Frame.h), in the order they were enabled.
#pragma once

#include <vector>

#include "engine/core/World.h"

namespace Engine {

class TimelinePlayer;

class TimelineSystem final : public System {
public:
    void Register(TimelinePlayer* director);
    void Unregister(TimelinePlayer* director);

    void Run(FrameStep step) override;
    [[nodiscard]] std::vector<FrameStep> Steps() const override { return {FrameStep::Timelines}; }

private:
    std::vector<TimelinePlayer*> _directors;  // raw; removed in their OnDisabled
    bool _running = false;
    bool _holes = false;
};

}  // namespace Engine
