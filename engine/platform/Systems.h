// Every engine system, installed in one call before the first scene.
//
// The executable and the tests that link the whole engine install the same
// systems through InstallSystems, so what a test steps is what the game
// steps. When a system runs is the frame table's business (engine/core/Frame.h),
// not the order of installation; installing them all up front only makes sure
// none is missing from a frame, whatever a scene's components ask for first.
// The content database is not among them: which content a world reads is the
// caller's choice (ContentDatabase::Install).
#pragma once

namespace Engine {

class World;

// Installs each engine system the world does not have yet.
void InstallSystems(World& world);

}  // namespace Engine
