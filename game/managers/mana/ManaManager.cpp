/*
 * Keeps one clamped amount and mirrors it on a slider. The per-frame refill and the tap cost both
 * go through SetCurrent, which writes the amount and the bar value together so that they cannot
 * drift apart. Creation repairs the authored numbers before the first write, because SetCurrent
 * divides by the cap.
 */
#include "game/managers/mana/ManaManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/ui/Slider.h"
#include "game/foundations/RunStats.h"
#include "game/foundations/DebugX.h"

namespace Corvalis::Scripts::Managers {

using Utils::DebugX;

namespace {
constexpr float kCostPerTap = 1.0f;  // every tapped warrior, whatever its card
constexpr float kStartAmount = 1.0f;
}  // namespace

void ManaManager::OnInstanceCreated() {
    CheckAuthoredValues();
    SetCurrent(kStartAmount);
}

// Content is held to the fields' ranges when it loads; values set any other
// way are checked here, since a cap of 0 would divide the bar by zero.
void ManaManager::CheckAuthoredValues() {
    const std::string where = gameObject()->Path() + ": ManaManager: field ";
    // Written as a negated condition with isfinite, so NaN and infinity are replaced as well as 0
    // and negatives.
    if (!(std::isfinite(_maxManaAmount) && _maxManaAmount > 0)) {
        DebugX::Error(where + "\"_maxManaAmount\": must be greater than 0, got " + std::to_string(_maxManaAmount) +
                      "; 5 is used");
        _maxManaAmount = 5.0f;
    }
    if (!(std::isfinite(_manaFillSpeed) && _manaFillSpeed >= 0)) {
        DebugX::Error(where + "\"_manaFillSpeed\": must be 0 or more, got " + std::to_string(_manaFillSpeed) +
                      "; 1 is used");
        _manaFillSpeed = 1.0f;
    }
    if (!(std::isfinite(_minManaAmount) && _minManaAmount >= 0)) {
        DebugX::Error(where + "\"_minManaAmount\": must be 0 or more, got " + std::to_string(_minManaAmount) +
                      "; 1 is used");
        _minManaAmount = 1.0f;
    }
}

void ManaManager::FillMana() {
    // Exact float equality works here: clamp returns the cap itself once the sum reaches it, and
    // the cap divided by itself is exactly 1.
    if (_currentManaAmount == _maxManaAmount && _barValue == 1.0f) return;  // full and shown full
    SetCurrent(_currentManaAmount + _manaFillSpeed * Engine::Time::frameDelta());
}

void ManaManager::ReduceManaAmount() {
    const float before = _currentManaAmount;
    SetCurrent(_currentManaAmount - kCostPerTap);
    // The difference is counted, not the cost: from 0.4 mana the clamp stops at 0, so 0.4 is added
    // to the total rather than 1.
    ApplicationCore::RunStats::Get().manaSpent += before - _currentManaAmount;
    OnManaChanged.Invoke();
}

void ManaManager::SetCurrent(float amount) {
    _currentManaAmount = std::clamp(amount, 0.0f, _maxManaAmount);
    _barValue = _currentManaAmount / _maxManaAmount;
    // The bar value is kept even without a slider, so FillMana's early return still works.
    if (Engine::Slider* bar = _manaSlider.Get()) bar->SetValue(_barValue);
}

void ManaManager::RegisterFields(Engine::TypeBuilder<ManaManager>& t) {
    t.Field("_manaSlider", &ManaManager::_manaSlider)
        .Field("_manaFillSpeed", &ManaManager::_manaFillSpeed, Engine::Range{0, 1000}, "mana per second")
        .Field("_maxManaAmount", &ManaManager::_maxManaAmount, Engine::Range{0.001, 1e6}, "mana")
        .Field("_minManaAmount", &ManaManager::_minManaAmount, Engine::Range{0, 1e6}, "mana");
}

BK_REGISTER_TYPE(ManaManager, "ManaManager") { ManaManager::RegisterFields(t); }

}  // namespace Corvalis::Scripts::Managers
