// The on-screen performance monitor of development runs: frame time, frames
// per second and draw calls in a small label at the top-left corner, above
// every other canvas. The figures are averaged over half a second of
// unscaled time and the label is rewritten only then, so watching costs
// almost nothing.
#pragma once

#include <string>

#include "engine/core/SceneObject.h"

namespace Engine {

class Text;
class World;

class PerformanceMonitor final : public Behaviour<PerformanceMonitor> {
public:
    float refreshSeconds = 0.5f;  // unscaled seconds between label updates, > 0

    // Adds the monitor to the world (kept across scenes); returns it.
    static PerformanceMonitor* Show(World& world);

    // The window's loop counts each drawn frame with its wall time; from the
    // first such call the monitor shows drawn frames, before it (headless)
    // simulation frames.
    void CountDrawnFrame(double wallSeconds);

    // "16.7 ms  60 fps  24 draws" as last shown.
    [[nodiscard]] const std::string& label() const noexcept { return _label; }

protected:
    void OnCreate() override;
    void Update() override;

private:
    Ref<Text> _text;
    double _elapsed = 0;
    int _frames = 0;
    bool _countedByLoop = false;
    std::string _label;
};

}  // namespace Engine
