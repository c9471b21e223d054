// UpgradableList: a container of cards on the upgrade screen that can be emptied.
//
// The upgrade panel clones its idle cards under the list's object; Clear
// destroys them (at the end of the frame, like every destruction) together
// with anything else left under the list.
#pragma once

#include <vector>

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"

namespace Corvalis::Scripts::Card {
class IdleCard;
}
namespace Corvalis::Scripts::UI {
class BaseCanvasController;
}

namespace Corvalis::Scripts::UI::Upgrade {

class UpgradableList final : public Engine::Behaviour<UpgradableList> {
public:
    std::vector<Engine::Ref<Card::IdleCard>> Units;  // authored, optional: cards the list holds besides its children

    // Destroys every card in Units, empties it, then destroys every child object of the list.
    void Clear();
    // The canvas controller on the list's object or its nearest parent (none before first activation).
    [[nodiscard]] BaseCanvasController* CanvasController() const { return _baseCanvasController.Get(); }

    static void RegisterFields(Engine::TypeBuilder<UpgradableList>& t);

protected:
    void OnStart() override;

private:
    Engine::Ref<BaseCanvasController> _baseCanvasController;  // looked up when first activated
};

}  // namespace Corvalis::Scripts::UI::Upgrade
