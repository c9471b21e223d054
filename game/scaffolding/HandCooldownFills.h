// HandCooldownFills: keeps the hand cards' cooldown fills in step with the
// idle timers.
//
// Scaffolding, not a part of real battles: there the battle screen's card
// panel restarts a hand card's fill each time the spawn manager announces a
// new wait of that card's timer. Authored test and demonstration scenes
// without that screen put this beside the managers instead.
#pragma once

#include "engine/core/GameObject.h"

namespace Corvalis::Scripts::Data {
class CardDataSO;
}
namespace Corvalis::Scripts::Managers {
class CardManager;
}

namespace Corvalis::Scripts::Scaffolding {

class HandCooldownFills final : public Engine::Behaviour<HandCooldownFills> {
protected:
    void OnStart() override;

private:
    void OnWaitBegins(const Data::CardDataSO* card);

    Engine::Ref<Managers::CardManager> _cards;
};

}  // namespace Corvalis::Scripts::Scaffolding
