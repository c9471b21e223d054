/*
 * Keeps seven lists of the fighters on the field in step with the match manager's listeners, the
 * health bars and the run's live count. Enlist runs the list step, then the listeners, then the
 * bar, and Discharge takes them away in that order. Every change to a list draws a new number from
 * one shared counter, which seekers compare to learn whether a fruitless search is worth reporting
 * again. Removals also shift the cursors of open walks, so the whole list can shrink while it is
 * being visited.
 */
#include "game/managers/battle/PlaceableRegistry.h"

#include <algorithm>

#include "game/foundations/RunStats.h"
#include "game/foundations/DebugX.h"
#include "game/managers/battle/GameplayManager.h"
#include "game/ui/UIManager.h"

namespace Corvalis::Scripts::Managers {

using ApplicationCore::RunStats;
using Utils::DebugX;
using PlaceableType = Data::PlaceableType;

// The body runs after the member initializers, so _changes is already 1 and no list starts at 0,
// the value StampOf keeps for foreign lists.
PlaceableRegistry::PlaceableRegistry(GameplayManager& manager) : _manager(manager) { _stamps.fill(_changes); }

PlaceableRegistry::~PlaceableRegistry() {
    // A battle left mid-wave (a retry, the next battle) takes its fighters with
    // it unregistered: without this the run's live count would only ever grow.
    for (size_t i = 0; i < _lists[kAll].size(); ++i) RunStats::Get().PlaceableUnregistered();
}

void PlaceableRegistry::SetHealthBars(UI::UIManager* bars) { _bars = bars; }

// ---- the lists ---------------------------------------------------------------------------------

const PlaceableRegistry::PlaceableList* PlaceableRegistry::OfSide(Faction f, ListId player,
                                                                  ListId opponent) const noexcept {
    switch (f) {
        case Faction::Player:
            return &_lists[player];
        case Faction::Opponent:
            return &_lists[opponent];
        case Faction::None:
            break;
    }
    return nullptr;
}

const PlaceableRegistry::PlaceableList* PlaceableRegistry::Side(Faction f) const noexcept {
    return OfSide(f, kAllPlayers, kAllOpponents);
}
const PlaceableRegistry::PlaceableList* PlaceableRegistry::Units(Faction f) const noexcept {
    return OfSide(f, kPlayerUnits, kOpponentUnits);
}
const PlaceableRegistry::PlaceableList* PlaceableRegistry::Buildings(Faction f) const noexcept {
    return OfSide(f, kPlayerBuildings, kOpponentBuildings);
}

// Anything that is not a Unit counts as a building, castles included. For side None the two
// outputs are left as they were, so callers may read them only after a true result.
bool PlaceableRegistry::ListsOf(const ThinkingPlaceable& p, ListId& side, ListId& kind) noexcept {
    const bool isUnit = p.GetPlaceableType() == PlaceableType::Unit;
    switch (p.faction) {
        case Faction::Player:
            side = kAllPlayers;
            kind = isUnit ? kPlayerUnits : kPlayerBuildings;
            return true;
        case Faction::Opponent:
            side = kAllOpponents;
            kind = isUnit ? kOpponentUnits : kOpponentBuildings;
            return true;
        case Faction::None:
            break;
    }
    return false;
}

void PlaceableRegistry::Append(ListId id, ThinkingPlaceable& p) {
    _lists[id].emplace_back(&p);
    _stamps[id] = ++_changes;
}

// Erasing shifts the later entries down instead of swapping in the last one. Registration order
// depends on this, and so does the cursor correction in Remove.
std::ptrdiff_t PlaceableRegistry::EraseFirst(ListId id, const ThinkingPlaceable& p) {
    PlaceableList& list = _lists[id];
    auto it =
        std::find_if(list.begin(), list.end(), [&p](const Engine::Ref<ThinkingPlaceable>& r) { return r.Get() == &p; });
    if (it == list.end()) return -1;
    const std::ptrdiff_t index = it - list.begin();
    list.erase(it);
    _stamps[id] = ++_changes;
    return index;
}

// Finds the list by its address, not its contents, so a copy of a list gets 0.
std::uint64_t PlaceableRegistry::StampOf(const PlaceableList* list) const noexcept {
    for (size_t i = 0; i < kListCount; ++i)
        if (&_lists[i] == list) return _stamps[i];
    return 0;
}

// A seeker remembers a single stamp, not one per list, so a miss in a list with a different stamp
// counts as new even if that list was searched before.
bool PlaceableRegistry::IsNewMiss(ThinkingPlaceable& seeker, const PlaceableList* list) {
    const std::uint64_t stamp = StampOf(list);
    if (seeker._missedListStamp == stamp) return false;
    seeker._missedListStamp = stamp;
    return true;
}

// ---- the list step ---------------------------------------------------------------------------------

bool PlaceableRegistry::Add(ThinkingPlaceable& p) {
    if (p._registered) {
        DebugX::Error(p.gameObject()->Path() + ": is already on the field; a placeable is set up once until it leaves");
        return false;
    }
    Append(kAll, p);
    p._registered = true;
    RunStats::Get().PlaceableRegistered();
    // The kAll values are only placeholders, overwritten whenever ListsOf returns true. With side
    // None the method still returns true, so Enlist goes on to add listeners and a bar.
    if (ListId side = kAll, kind = kAll; ListsOf(p, side, kind)) {
        Append(side, p);
        Append(kind, p);
        return true;
    }
    DebugX::Error("Error in adding a Placeable in one of the player/opponent lists");
    return true;
}

// Cursors at or past the erased index step back by one, and the walk's own increment then lands on
// the right entry. If the fighter at index 2 dies during its visit, the cursor goes to 1, then to
// 2, where the former entry 3 now stands. Erasing index 0 during its visit gives -1, which is why
// the index is signed.
void PlaceableRegistry::Remove(ThinkingPlaceable& p) {
    const std::ptrdiff_t index = EraseFirst(kAll, p);
    if (index >= 0) {
        // The entry that slid into a walk's slot must not be skipped.
        for (Cursor* c = _walks; c; c = c->outer)
            if (index <= c->index) --c->index;
        RunStats::Get().PlaceableUnregistered();
    }
    p._registered = false;
    // The lists are worked out from the current side and type, so both must still be what they
    // were at Add, or the old entries would stay behind.
    if (ListId side = kAll, kind = kAll; ListsOf(p, side, kind)) {
        EraseFirst(side, p);
        EraseFirst(kind, p);
        return;
    }
    DebugX::Error("Error in removing a Placeable from one of the player/opponent lists");
}

// ---- on and off the field ------------------------------------------------------------------------------

void PlaceableRegistry::Hook(ThinkingPlaceable& p) {
    // A castle's fall is told before its death, so the match is over when the death handler runs.
    if (p.GetPlaceableType() == PlaceableType::Castle) p.OnDie.AddListener<&GameplayManager::OnCastleDead>(&_manager);
    p.OnDie.AddListener<&GameplayManager::OnPlaceableDead>(&_manager);
    p.OnDealDamage.AddListener<&GameplayManager::OnPlaceableDealtDamage>(&_manager);
    p.OnProjectileFired.AddListener<&GameplayManager::OnProjectileFired>(&_manager);
}

void PlaceableRegistry::Unhook(ThinkingPlaceable& p) {
    p.OnDie.RemoveListener<&GameplayManager::OnCastleDead>(&_manager);
    p.OnDie.RemoveListener<&GameplayManager::OnPlaceableDead>(&_manager);
    p.OnDealDamage.RemoveListener<&GameplayManager::OnPlaceableDealtDamage>(&_manager);
    p.OnProjectileFired.RemoveListener<&GameplayManager::OnProjectileFired>(&_manager);
}

bool PlaceableRegistry::Enlist(ThinkingPlaceable& p) {
    // Leaving here on a refusal keeps a fighter already on the field from getting a second set of
    // listeners.
    if (!Add(p)) return false;
    Hook(p);
    if (UI::UIManager* bars = _bars.Get()) bars->AddHealthUI(p);
    return true;
}

void PlaceableRegistry::Discharge(ThinkingPlaceable& p) {
    Remove(p);
    Unhook(p);
    if (UI::UIManager* bars = _bars.Get()) bars->RemoveHealthUI(p);
}

// A destroyed player unit may sit in three lists, so three stamps move, but only its entry in the
// whole list lowers the live count. Lists that lost nothing keep their stamp.
void PlaceableRegistry::DropDestroyed() {
    for (size_t i = 0; i < kListCount; ++i) {
        const size_t dropped = std::erase_if(_lists[i], [](const Engine::Ref<ThinkingPlaceable>& r) { return !r; });
        if (dropped == 0) continue;
        _stamps[i] = ++_changes;
        if (i == kAll)
            for (size_t n = 0; n < dropped; ++n) RunStats::Get().PlaceableUnregistered();
    }
}

}  // namespace Corvalis::Scripts::Managers
