/*
 * Empties a card list by destroying its authored cards and then its remaining children, and looks
 * up the canvas controller above it once, at start.
 */
#include "game/ui/upgrade/UpgradableList.h"

#include "engine/core/Fields.h"
#include "engine/core/World.h"
#include "game/cards/IdleCard.h"
#include "game/foundations/CorvalisExtensions.h"
#include "game/ui/BaseUIPanel.h"

namespace Corvalis::Scripts::UI::Upgrade {

void UpgradableList::OnStart() { _baseCanvasController = gameObject()->GetInParent<BaseCanvasController>(); }

void UpgradableList::Clear() {
    Engine::World& world = Engine::World::Current();
    for (const auto& unit : Units)
        if (Card::IdleCard* card = unit.Get()) world.Destroy(card->gameObject());
    // Dropped at once because destruction waits for the end of the frame; calling Clear again then
    // finds no cards here.
    Units.clear();
    Utils::CorvalisExtensions::DestroyAllChildren(transform());
}

void UpgradableList::RegisterFields(Engine::TypeBuilder<UpgradableList>& t) {
    t.Field("Units", &UpgradableList::Units);
}

BK_REGISTER_TYPE(UpgradableList, "UpgradableList") { UpgradableList::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI::Upgrade
