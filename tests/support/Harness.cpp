#include "Harness.h"

#include "engine/settings/StoredSettings.h"

#include <atomic>
#include <cstdlib>
#include <random>
#include <unistd.h>

namespace Testing {

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    _path = std::filesystem::temp_directory_path() /
            ("brightkeep-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
    std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

Harness::Harness() {
    Engine::Time::fixedStep = 1.0f / 60.0f;
    Engine::Log::ResetErrorCount();
    // Stored settings of a test (and of any child process it starts) live in
    // its own temporary directory, never the user's.
    Engine::StoredSettings::Open(dataDir.path());
    setenv("XDG_DATA_HOME", dataDir.str().c_str(), 1);
    setenv("XDG_CACHE_HOME", dataDir.str().c_str(), 1);
    InstallHarnessSystems(world);
}

Harness::~Harness() { Engine::StoredSettings::Close(); }

}  // namespace Testing
