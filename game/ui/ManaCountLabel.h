// ManaCountLabel: the mana bar's count, "{whole mana} / {cap}" ("3 / 5"),
// written whenever either changes. The mana manager may come later than the
// label (scenes start their objects in order), so it is looked up each frame
// until found.
#pragma once

#include "engine/core/Fwd.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"

namespace Corvalis::Scripts::UI {

class ManaCountLabel final : public Engine::Behaviour<ManaCountLabel> {
public:
    static void RegisterFields(Engine::TypeBuilder<ManaCountLabel>& t);

protected:
    void Update() override;

private:
    Engine::Ref<Engine::Text> _label;  // authored; else the text on this object
    int _shownCount = -1, _shownCap = -1;
};

}  // namespace Corvalis::Scripts::UI
