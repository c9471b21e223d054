// Test programs that link the whole engine start with every system, as the game does.
#include "Harness.h"
#include "engine/platform/Systems.h"

void Testing::InstallHarnessSystems(Engine::World& world) { Engine::InstallSystems(world); }
