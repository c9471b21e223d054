// Unit: a warrior on the battlefield.
//
// It walks to its target over the navigation surface with its NavAgent,
// stops in reach, and starts blows with its Animator's "Attack" trigger; the
// attack clip's event then calls DealDamage or FireProjectile. The match
// manager activates it from its card entry's data at the card's level (the
// opponent's at the wave's level), with hit points and damage scaled by the
// unit-stats manager's multipliers, and drives it from its per-frame loop.
//
// While the agent is disabled (a unit being dragged) Seek, StartAttack,
// DealBlow, Stop and Die do nothing: damage still lowers its hit points. A
// unit left at 0 hit points or below dies in the first frame its agent is
// enabled again (checked after the frame's updates), once.
//
// Merging: TryMerge makes an equal unit nearby the merged one — twice its
// starting hit points, double damage, a larger scale, the rim highlight and
// a ready spell. A merged unit's next blow casts its area spell (the "Cast"
// trigger) instead of an attack; the subclasses say where the spell stands
// (InfantryUnit, ArcherUnit, MageUnit, CavalryUnit).
//
// Dragging: a press on a player unit, then pointer travel past the threshold
// while the match manager allows dragging, lifts the unit over the ground
// under the pointer; the release merges it into an equal unit (same card)
// within reach or puts it back. A merged unit's collider is off, so it is
// never pressed again. While pressed the agent is off (see above).
//
// Looks: every renderer of the unit shares one material instance (made at
// creation), so the highlight is one write; the outline shows merge partners.
//
// Animator parameters: "MoveSpeed" (float), "IsMoving" (bool), triggers
// "Attack", "Cast" and "IsDead".
#pragma once

#include <array>
#include <vector>

#include "engine/core/Math.h"
#include "game/data/UnitType.h"
#include "game/foundations/Fwd.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Engine {
template <class T>
class TypeBuilder;
class Animator;
class Camera;
class AudioSource;
class CapsuleCollider;
class Collider;
class MeshRenderer;
class NavAgent;
class Outline;
class Template;
}
namespace Corvalis::Scripts::Controllers {
class ParticleController;
}
namespace Corvalis::Scripts::Spells {
class BaseAOESpell;
}

namespace Corvalis::Scripts::Placeables {

class Unit : public Engine::Behaviour<Unit, ThinkingPlaceable> {
public:
    Unit() = default;

    static constexpr int kAllySearchSlots = 15;  // colliders one ally search sees

    // ---- state -------------------------------------------------------------------
    Engine::Ref<Managers::GameplayManager> gameplayManager;  // set at activation
    int ID = 0;                                              // CardID of the card that made it

    // Set up for a side from its card and data (the match manager's set-up).
    void Activate(Faction pFaction, const Data::CardDataSO* cardDataSo, const Data::PlaceableDataSO& pDataSo,
                  Data::DeckType deckType, Managers::GameplayManager& manager);
    // The capsule becomes a trigger of the authored size, its centre at height 1.
    void SetupCollider();
    // The level a unit of `faction` from `card` gets: the opponent's from the
    // wave and the settings, the player's from the card's idle or active level.
    [[nodiscard]] static int LevelFor(Faction faction, const Data::CardDataSO* card, Data::DeckType deckType,
                                      const Managers::GameplayManager& manager);

    void StartAttack() override;
    void DealBlow() override;
    void Seek() override;
    void Stop() override;
    void Die() override;
    // Clones the area spell and casts it with this unit as the owner; nothing without a spell.
    virtual void CastSpell();

    // Rim highlight of `unit` in this unit's colours: 0 is off, 1.5 is the merged look.
    void ChangeFresnelState(Unit& unit, float value);
    // `unit`'s front outline on or off.
    static void ChangeOutlineState(Unit& unit, bool value);
    // Highlight and outline off on `unit`.
    void DisableEffects(Unit& unit);
    void PlayLevelUpVFX();

    // Units of this side and card within `radiusMultiplier` world units, in the
    // order the overlap found them (at most kAllySearchSlots colliders are seen);
    // none for a dead unit.
    [[nodiscard]] std::vector<Unit*> GetAllyUnits(float radiusMultiplier);
    // Merges this unit into the first equal, live, unmerged ally closer than
    // _maxMergeDistance; false when there is none. The caller removes this unit.
    bool TryMerge();
    [[nodiscard]] bool IsMerged() const noexcept { return _isMerged; }
    // World units: a merge partner stands closer than this.
    [[nodiscard]] float MaxMergeDistance() const noexcept { return _maxMergeDistance; }
    // The next blow casts the area spell.
    [[nodiscard]] bool IsSpellReady() const noexcept { return _isSpellReady; }

    // ---- dragging (UnitDrag.cpp) ----------------------------------------------------------
    // The pointer went down on this unit's collider: a drag may start. Ignored for
    // an opponent unit, a dead one, a unit not set up, and once the match is over.
    void OnPointerPress();
    // That press ended: merges into an equal unit nearby (this one leaves the
    // field through the death handler) or puts the unit back where it was pressed.
    void OnPointerRelease();
    // The per-frame drag step of a pressed unit: the unit floats over the ground
    // under the pointer, the marker below it, possible partners outlined.
    void OnUnitDrag();
    // Cancels a press or drag: partners' outlines off, the unit back where it was pressed, the agent walking again
    // (a dead unit's stays off).
    void ResetUnitBehaviourToDefault();
    [[nodiscard]] bool IsDragging() const noexcept { return _isDragging; }
    [[nodiscard]] bool IsPressed() const noexcept { return _isPressed; }

    [[nodiscard]] int GetUnitID() const noexcept { return ID; }
    // Deactivates the unit's object.
    void DisableUnit();

    // Set by the match manager's death handler; a dead unit finds no allies.
    [[nodiscard]] bool IsDead() const noexcept { return _isDead; }
    void SetIsDead(bool value) noexcept { _isDead = value; }

    [[nodiscard]] float ColliderRadius() const noexcept { return _colliderRadius; }
    [[nodiscard]] float ColliderHeight() const noexcept { return _colliderHeight; }
    [[nodiscard]] Controllers::ParticleController* MergeVFX() const noexcept;
    [[nodiscard]] Controllers::ParticleController* LevelUpVFX() const noexcept;

    [[nodiscard]] Engine::NavAgent* Agent() const noexcept { return _agent; }

    // Content authors the private fields through this.
    static void RegisterFields(Engine::TypeBuilder<Unit>& t);
    [[nodiscard]] Engine::Animator* UnitAnimator() const noexcept { return _animator; }
    [[nodiscard]] Engine::Outline* Outlinable() const noexcept { return _outlinable; }
    [[nodiscard]] const std::vector<Engine::MeshRenderer*>& Renderers() const noexcept { return _skinnedMeshRenderers; }
    // The area-spell component of the data's spell template; none without one.
    [[nodiscard]] const Spells::BaseAOESpell* SpellPrefab() const noexcept { return _spellPrefab; }

protected:
    void OnCreate() override;
    // The pointer's press, drag and release on this unit.
    void Update() override;
    // A unit deactivated or destroyed mid-drag never sees its release: the drag ends here.
    void OnDisabled() override;
    // A unit left without hit points while its agent was off dies once the agent is back.
    void AfterUpdate() override;
    // Clones the spell template at `position` and casts it; the subclasses' CastSpell choose the place.
    void CastSpellAt(const Engine::Vector3& position, const Engine::Quaternion& rotation);

private:
    // Outlines off on every partner this drag lit and, with `alsoAround`, on any lit around the unit.
    void DimPartners(bool alsoAround);
    // The agent walks: enabled on an active object. Without one the unit never moves or acts.
    [[nodiscard]] bool AgentEnabled() const noexcept;
    void SetMoving(bool moving);

    // ---- authored ----------------------------------------------------------------
    float _colliderRadius = 0.4f;  // world units, 0.01..100: the trigger capsule's radius
    float _colliderHeight = 2.0f;  // world units, 0.01..100: the capsule's height
    Engine::Ref<Controllers::ParticleController> _mergeVFX;    // played on the unit that receives a merge; may be absent
    Engine::Ref<Controllers::ParticleController> _levelUpVFX;  // played by PlayLevelUpVFX; may be absent
    float _maxMergeDistance = 3;     // world units, 0.01..100: a merge partner stands closer than this
    float _scaleMultiplier = 1.5f;   // 0.01..100: uniform scale of a merged unit
    Engine::Color _playerFresnelColor{0, 1, 1, 1};    // rim of a merged player unit
    Engine::Color _enemyFresnelColor{1, 0, 0, 1};     // rim of a merged unit of any other side
    Engine::Color _disabledFresnelColor{0, 0, 0, 0};  // rim with the highlight off
    // Dragging (UnitDrag.cpp).
    Engine::Ref<Engine::SceneObject> _shadow;  // ground marker that follows a dragged unit; may be absent
    float _shadowPosYMultiplier = 0.01f;      // world units, 0..10: the marker's height above the ground point
    float _shadowScaleMultiplier = 2;         // 0.01..100: the marker's uniform scale while dragging
    float _thresholdDragDistance = 1;         // screen pixels, 0..1000: pointer travel before a press becomes a drag
    float _dragUpOffset = 2;                  // world units, 0..10: how high a dragged unit floats over the ground

    // Own components, taken at creation (they live as long as the unit).
    Engine::Animator* _animator = nullptr;
    Engine::NavAgent* _agent = nullptr;
    Engine::CapsuleCollider* _capsule = nullptr;
    Engine::AudioSource* _audioSource = nullptr;
    Engine::Outline* _outlinable = nullptr;
    std::vector<Engine::MeshRenderer*> _skinnedMeshRenderers;  // every renderer of the unit, at creation
    // The spell: the data's template and its area-spell component (shared content, lives for the run).
    Engine::Template* _spellTemplate = nullptr;
    const Spells::BaseAOESpell* _spellPrefab = nullptr;
    std::array<Engine::Collider*, kAllySearchSlots> _overlapColliders{};  // the ally search's reused buffer
    float _speed = 0;  // world units per second, from the data
    bool _isDead = false;
    bool _activated = false;  // set up by the match manager
    bool _isMerged = false;
    bool _isSpellReady = false;
    // Dragging.
    Engine::Camera* _camera = nullptr;  // the main camera at creation; casts the pointer's rays
    // Every partner this drag outlined, wherever the dragged unit has gone since:
    // all of them go dark when the drag ends (reserved at creation).
    std::vector<Engine::Ref<Unit>> _litPartners;
    bool _isDragging = false;
    bool _isPressed = false;
    Engine::Vector3 _initialMousePosition{0, 0, 0};  // pointer screen position at the press
    Engine::Vector3 _startedPosition{0, 0, 0};       // where the unit stood at the press
};

}  // namespace Corvalis::Scripts::Placeables
