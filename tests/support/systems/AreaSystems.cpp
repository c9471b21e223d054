// Tests of one engine area link only that area: its systems are made as the
// tests use them, and run in the same frame steps as in the game.
#include "Harness.h"

void Testing::InstallHarnessSystems(Engine::World&) {}
