// The built-in player of --autoplay.
//
// It plays the way a person does, through the scripted input source only: a
// press at a screen point reaches the game exactly as a mouse press or a
// touch would (the camera ray for the battlefield, the pointer routing for
// the interface). It never calls a manager to act. What it looks at is what a
// player sees: the field's placement area, the mana bar's amount, the hand's
// cards and their prices, the gold balance.
//
// Each decision comes after a short, seeded thinking pause: with enough mana
// it taps a random point of the placement area; with gold for the next level
// of an unlocked hand card it taps that card; with two equal warriors of its
// own standing close together it drags one onto the other. On a victory
// screen it presses the claim button, on a defeat screen the retry button.
// In the tutorial it follows the lessons (TutorialFollower); once the
// tutorial is passed it spends gems on the upgrade screen now and then
// (UpgradeVisit). It lives across scenes and waits while there is no
// battle. `--autoplay=STYLE` plays only part of this (AutoplayStyle.h). Its own random source is seeded from the run's seed, so it never
// shifts the game's own random picks.
#pragma once

#include <cstdint>
#include <random>

#include "engine/core/SceneObject.h"
#include "engine/core/Math.h"
#include "player/AutoplayStyle.h"
#include "player/TutorialFollower.h"
#include "player/UpgradeVisit.h"

namespace Engine {
class World;
}

namespace Player {

class Autoplayer final : public Engine::Behaviour<Autoplayer> {
public:
    float thinkSeconds = 0.4f;  // game seconds between decisions, > 0; each pause varies by up to a half

    // Adds the autoplayer to `world` on an object kept across scenes.
    static Autoplayer& Install(Engine::World& world, uint32_t seed, AutoplayStyle style = AutoplayStyle::Upgrade);

protected:
    void Update() override;

private:
    // One decision; true when it pressed somewhere.
    bool Decide();
    bool TryEndScreen();
    bool TryUpgrade();
    bool TryMerge();
    bool TryTap();

    AutoplayStyle _style = AutoplayStyle::Upgrade;
    TutorialFollower _tutorial;  // the tutorial's lessons, while one is on screen
    std::mt19937 _random{1};
    double _nextDecision = 0;    // game time of the next decision
    UpgradeVisit _upgradeVisit;  // the upgrade screen, when gems allow a purchase
};

}  // namespace Player
