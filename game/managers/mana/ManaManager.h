// ManaManager: the player's mana in a battle.
//
// One amount that refills at a steady rate up to a cap, shown on the mana
// bar, and paid for taps: the input manager accepts a tap only while the
// amount is at least the minimum, and the spawn manager takes exactly one
// mana for each warrior a tap places. Nothing else costs mana.
//
// Invariant: 0 <= current <= max after every change made here, and the bar
// shows current / max. Every battle starts with 1 mana; mana carries over
// from wave to wave and refills between waves and after the match as well.
//
// Once the amount is at its cap and the bar shows full, a frame costs two
// comparisons: the bar value last written is kept here, so the check reads
// neither the bar nor anything else.
#pragma once

#include "engine/core/Object.h"
#include "game/foundations/BaseInstance.h"
#include "game/foundations/CustomAction.h"

namespace Engine {
class Slider;
template <class T>
class TypeBuilder;
}  // namespace Engine

namespace Corvalis::Scripts::Managers {

class ManaManager final : public Utils::BaseInstance<ManaManager> {
public:
    Utils::CustomAction<> OnManaChanged;  // raised after mana is spent (the refill raises nothing)

    [[nodiscard]] float MaxManaAmount() const noexcept { return _maxManaAmount; }
    [[nodiscard]] float MinManaAmount() const noexcept { return _minManaAmount; }
    [[nodiscard]] float CurrentManaAmount() const noexcept { return _currentManaAmount; }

    // The refill of one frame; runs every frame.
    void FillMana();
    // Spends one mana (never below 0), shows it and raises OnManaChanged.
    void ReduceManaAmount();

    static void RegisterFields(Engine::TypeBuilder<ManaManager>& t);

protected:
    void OnInstanceCreated() override;
    void Update() override { FillMana(); }

private:
    friend struct ManaManagerAuthoring;  // tests set the amounts directly

    void SetCurrent(float amount);  // clamps and shows it
    void CheckAuthoredValues();

    // ---- authored ----
    Engine::Ref<Engine::Slider> _manaSlider;  // the mana bar, value 0..1; may be absent
    float _manaFillSpeed = 1.0f;              // mana per second of game time, >= 0
    float _maxManaAmount = 5.0f;              // the cap, > 0
    float _minManaAmount = 1.0f;              // least mana with which a tap is accepted, >= 0

    // ---- live ----
    float _currentManaAmount = 1.0f;  // every battle starts with one
    float _barValue = -1;             // what the bar was last set to; -1 = not yet
};

}  // namespace Corvalis::Scripts::Managers
