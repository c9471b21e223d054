// The test world: fixed-step clock, captured log, a temporary data directory,
// and the engine's systems installed as the executable installs them (tests of
// one engine area get that area's systems as they use them; either way they
// run in the steps of engine/core/Frame.h).
//
//   Harness h;                  // a fresh world, current for the test
//   auto& scene = h.world.CreateScene("Test");
//   h.world.StepFrames(3);
#pragma once

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace Testing {

// Installs the systems a test program's harness starts with (support/systems/).
void InstallHarnessSystems(Engine::World& world);

// A directory under /tmp removed when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return _path; }
    [[nodiscard]] std::string str() const { return _path.string(); }

private:
    std::filesystem::path _path;
};

class Harness {
public:
    Harness();
    ~Harness();

    Engine::CapturedLog log;  // installed before the world so every line is captured
    TempDir dataDir;
    Engine::World world;

    // Steps until `pred` holds or `maxFrames` pass; returns whether it held.
    template <class Pred>
    bool StepUntil(Pred pred, int maxFrames = 6000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            world.Step();
        }
        return pred();
    }
};

}  // namespace Testing
