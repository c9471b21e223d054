// CardUseTimer: uses one card on a timer from where its object stands.
//
// Authored test and demonstration scenes put fighters on the field with it,
// through the match manager's UseCard exactly as the spawn outlets do, so a
// scene plays a battle before the spawn manager and the CPU opponent are in
// it. It stops when the match is over and skips its turns during a wave
// break. Random spread comes from the global random source, so a seeded run
// repeats.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/managers/UnitType.h"
#include "game/placeables/Placeable.h"

namespace Corvalis::Scripts::Data {
class CardDataSO;
}

namespace Corvalis::Scripts::Managers {

class CardUseTimer final : public Engine::Behaviour<CardUseTimer> {
public:
    const Data::CardDataSO* card = nullptr;                              // what is used
    Placeables::Placeable::Faction faction = Placeables::Placeable::Faction::Player;
    DeckType deckType = DeckType::Active;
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

}  // namespace Corvalis::Scripts::Managers
