// CardUseTimer: uses one card on a timer from where its object stands.
//
// Scaffolding, not a part of real battles: the spawn manager and the CPU
// opponent place fighters there. Authored test and demonstration scenes
// (content/scenes/TestBattle.json, the executable's default scene) put
// fighters on the field with it, through the match manager's UseCard exactly
// as the spawn outlets do. It lives in the game library, not with the tests,
// because the executable loads those scenes and needs the type registered.
// It stops when the match is over and skips its turns during a wave
// break. Random spread comes from the global random source, so a seeded run
// repeats.
#pragma once

#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"
#include "game/data/UnitType.h"
#include "game/foundations/Fwd.h"
#include "game/placeables/Placeable.h"

namespace Corvalis::Scripts::Scaffolding {

class CardUseTimer final : public Engine::Behaviour<CardUseTimer> {
public:
    const Data::CardDataSO* card = nullptr;                              // what is used
    Placeables::Placeable::Faction faction = Placeables::Placeable::Faction::Player;
    Data::DeckType deckType = Data::DeckType::Active;
    float firstDelay = 0.5f;  // seconds, >= 0: before the first use
    float interval = 0;       // seconds: between uses; <= 0 uses the card once
    int count = 0;            // uses in all; <= 0 for no limit
    float spread = 0;         // world units, >= 0: each use lands up to this far to either side (x)

    [[nodiscard]] int Uses() const noexcept { return _uses; }

protected:
    void OnStart() override;

private:
    Engine::Routine Run();
    int _uses = 0;
};

}  // namespace Corvalis::Scripts::Scaffolding
