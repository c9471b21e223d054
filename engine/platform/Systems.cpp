/*
 * Asks the world for each engine system by type; the asking is what installs it, so the returned
 * references are dropped and a repeated call adds nothing. A new engine system needs its own line
 * here, or a world may lack it until something else asks for it.
 */
#include "engine/platform/Systems.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/assets/AssetLoaderSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/input/InputSystem.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/timeline/TimelineSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UISystem.h"

namespace Engine {

void InstallSystems(World& world) {
    world.GetSystem<InputSystem>();
    world.GetSystem<PhysicsWorld>();
    world.GetSystem<UISystem>();
    world.GetSystem<AssetLoaderSystem>();
    world.GetSystem<AnimationSystem>();
    world.GetSystem<NavigationSystem>();
    world.GetSystem<TimelineSystem>();
    world.GetSystem<TweenSystem>();
    world.GetSystem<ParticleSimulation>();
    world.GetSystem<AudioSystem>();
    world.GetSystem<RenderSystem>();
}

}  // namespace Engine
