/*
 * Writes the whole-mana count and cap as text each time either number changes, doing nothing on a
 * frame where the mana manager or the text is missing.
 */
#include "game/ui/ManaCountLabel.h"

#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "game/managers/mana/ManaManager.h"

namespace Corvalis::Scripts::UI {

void ManaCountLabel::Update() {
    const Managers::ManaManager* mana = Managers::ManaManager::Instance();
    if (!mana) return;
    if (!_label) _label = gameObject()->Get<Engine::Text>();
    Engine::Text* label = _label.Get();
    // The 1e-4 absorbs float error before the floor: 2.99995 reads 3, not 2, while 2.9 still reads
    // 2.
    if (!label) return;
    // Whole mana: a tap spends one, so a part-filled one does not count yet.
    const int count = static_cast<int>(std::floor(mana->CurrentManaAmount() + 1e-4f));
    const int cap = static_cast<int>(std::floor(mana->MaxManaAmount() + 1e-4f));
    // Both start at -1, so the first frame with a manager and a text writes even "0 / 0".
    if (count == _shownCount && cap == _shownCap) return;
    _shownCount = count;
    _shownCap = cap;
    label->text = std::to_string(count) + " / " + std::to_string(cap);
}

void ManaCountLabel::RegisterFields(Engine::TypeBuilder<ManaCountLabel>& t) { t.Field("_label", &ManaCountLabel::_label); }

BK_REGISTER_TYPE(ManaCountLabel, "ManaCountLabel") { ManaCountLabel::RegisterFields(t); }

}  // namespace Corvalis::Scripts::UI
