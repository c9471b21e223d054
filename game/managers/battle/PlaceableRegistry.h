// PlaceableRegistry: who fights on the field, by side and kind.
//
// The match manager keeps every thinking placeable it sets up here, in seven
// lists: all of them in order of registration (the per-frame loop walks this
// one), each side's, and each side's units and buildings (castles count as
// buildings). A registered placeable of a side is in the whole list, in its
// side's list and in exactly one of its side's unit or building lists, once
// in each; a second registration is refused. A placeable of side None is a
// content mistake: it is reported and stays only in the whole list.
//
// Enlist and Discharge are the one way on and off the field for a fighter:
// lists, then the match manager's listeners (a castle's fall, the death,
// blows and shots), then the health bar; Discharge undoes them in the same
// order. Add and Remove are the list step alone.
//
// Walk visits the whole list in order while deaths remove entries from it:
// a removal neither skips nor repeats anyone. Each list carries the stamp of
// its last change, so a seeker that found nothing in a list can tell whether
// that list has changed since (IsNewMiss).
//
// Ownership: the lists hold weak references; the scene owns the objects.
// Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "game/data/PlaceableKinds.h"
#include "game/placeables/ThinkingPlaceable.h"

namespace Corvalis::Scripts::UI {
class UIManager;
}

namespace Corvalis::Scripts::Managers {

class GameplayManager;

class PlaceableRegistry {
public:
    using ThinkingPlaceable = Placeables::ThinkingPlaceable;
    using Faction = Data::Faction;
    using PlaceableList = std::vector<Engine::Ref<ThinkingPlaceable>>;

    // `manager` receives the listeners of every enlisted fighter and outlives the registry's use.
    explicit PlaceableRegistry(GameplayManager& manager);
    // Whatever is still registered leaves the run's live count with the battle.
    ~PlaceableRegistry();
    PlaceableRegistry(const PlaceableRegistry&) = delete;
    PlaceableRegistry& operator=(const PlaceableRegistry&) = delete;

    // Where the health bars come from; none gives no bars.
    void SetHealthBars(UI::UIManager* bars);

    // ---- the lists (read-only) -----------------------------------------------------------
    [[nodiscard]] const PlaceableList& All() const noexcept { return _lists[kAll]; }
    [[nodiscard]] const PlaceableList& AllPlayers() const noexcept { return _lists[kAllPlayers]; }
    [[nodiscard]] const PlaceableList& AllOpponents() const noexcept { return _lists[kAllOpponents]; }
    [[nodiscard]] const PlaceableList& PlayerUnits() const noexcept { return _lists[kPlayerUnits]; }
    [[nodiscard]] const PlaceableList& OpponentUnits() const noexcept { return _lists[kOpponentUnits]; }
    [[nodiscard]] const PlaceableList& PlayerBuildings() const noexcept { return _lists[kPlayerBuildings]; }
    [[nodiscard]] const PlaceableList& OpponentBuildings() const noexcept { return _lists[kOpponentBuildings]; }
    // A side's lists; nullptr for side None.
    [[nodiscard]] const PlaceableList* Side(Faction f) const noexcept;
    [[nodiscard]] const PlaceableList* Units(Faction f) const noexcept;
    [[nodiscard]] const PlaceableList* Buildings(Faction f) const noexcept;

    // ---- on and off the field ------------------------------------------------------------
    // Lists, listeners, bar. False (and nothing done) when `p` is already registered.
    bool Enlist(ThinkingPlaceable& p);
    // Lists, listeners, bar, undone; a placeable not registered loses its listeners and bar all the same.
    void Discharge(ThinkingPlaceable& p);
    // Drops the entries whose objects are gone without leaving the field.
    void DropDestroyed();

    // The list step alone. Add: false (and nothing done) when `p` is already registered.
    bool Add(ThinkingPlaceable& p);
    void Remove(ThinkingPlaceable& p);

    // Calls `visit(ThinkingPlaceable&)` for every live entry of the whole list, in order;
    // `visit` may discharge anyone, itself included.
    // Walks may nest (a death in the loop that clears the field).
    template <class Visit>
    void Walk(Visit&& visit) {
        const PlaceableList& all = _lists[kAll];
        Cursor cursor(*this);
        for (; cursor.index < static_cast<std::ptrdiff_t>(all.size()); ++cursor.index)
            if (ThinkingPlaceable* p = all[static_cast<size_t>(cursor.index)].Get()) visit(*p);
    }

    // True the first time `seeker` finds nothing in `list` as it stands now; false
    // again until `list` changes. For one message per seeker and change, not per frame.
    bool IsNewMiss(ThinkingPlaceable& seeker, const PlaceableList* list);
    // The change count at `list`'s last change: equal stamps, equal list. 0 for a list not of this registry.
    [[nodiscard]] std::uint64_t Stamp(const PlaceableList* list) const noexcept { return StampOf(list); }

private:
    // A walk's place in the whole list; removals move every open cursor back past them.
    struct Cursor {
        explicit Cursor(PlaceableRegistry& r) : registry(r), outer(r._walks) { r._walks = this; }
        ~Cursor() { registry._walks = outer; }
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        PlaceableRegistry& registry;
        Cursor* outer;
        std::ptrdiff_t index = 0;
    };

    enum ListId : size_t {
        kAll,
        kAllPlayers,
        kAllOpponents,
        kPlayerUnits,
        kOpponentUnits,
        kPlayerBuildings,
        kOpponentBuildings,
        kListCount
    };

    // The player's or the opponent's list of a pair by `f`; nullptr for side None.
    [[nodiscard]] const PlaceableList* OfSide(Faction f, ListId player, ListId opponent) const noexcept;
    // `p`'s side list and its side's unit or building list; false for side None.
    static bool ListsOf(const ThinkingPlaceable& p, ListId& side, ListId& kind) noexcept;
    void Append(ListId id, ThinkingPlaceable& p);
    // Erases the first entry of `p`; its index, or -1 when absent.
    std::ptrdiff_t EraseFirst(ListId id, const ThinkingPlaceable& p);
    [[nodiscard]] std::uint64_t StampOf(const PlaceableList* list) const noexcept;
    void Hook(ThinkingPlaceable& p);
    void Unhook(ThinkingPlaceable& p);

    GameplayManager& _manager;
    Engine::Ref<UI::UIManager> _bars;
    std::array<PlaceableList, kListCount> _lists;
    std::array<std::uint64_t, kListCount> _stamps{};  // the change count at each list's last change
    std::uint64_t _changes = 1;                       // above 0, the stamp of "never missed"
    Cursor* _walks = nullptr;                         // the innermost open walk; none outside a walk
};

}  // namespace Corvalis::Scripts::Managers
