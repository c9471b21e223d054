// BaseCard: a card widget bound to one shared card record.
//
// Every card widget of the game derives from it: the hand's active cards
// (battle), the upgrade screen's idle cards and the menu's unit cards. It
// shows the record's picture, the locked or unlocked look and the highlight,
// and reports clicks (OnCardClick, and OnCardClickInt with the card's ID).
//
// Looks: the main picture's holder always shows; the lock overlay shows only
// while the card is locked; the highlight only while focused. RapidFocus
// flashes the highlight for a tenth of a second.
//
// Lifecycle: a widget is made from its template, then bound once with
// Init(record), which takes the persistent stats managers and refreshes the
// record's Unlocked flag from the saved state. The record is shared and
// outlives every widget; the widget's references to its own parts are weak.
#pragma once

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Routine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cards/ICard.h"
#include "game/foundations/CustomAction.h"
#include "game/foundations/Fwd.h"

namespace Corvalis::Scripts::Base {

class BaseCard : public Engine::Component, public Interfaces::ICard<Data::CardDataSO> {
public:
    // ---- taken in Init ----
    Engine::Ref<Managers::PlayerStatsManager> playerStatsManager;
    Engine::Ref<Managers::UnitStatsManager> unitStatsManager;

    // ---- events ----
    Utils::CustomAction<> OnCardClick;        // every click
    Utils::CustomAction<int> OnCardClickInt;  // a click on a bound card, with its CardID

    // ---- authored parts ----
    Engine::Ref<Engine::Image> mainImage;          // the card picture
    Engine::Ref<Engine::Image> mainImageCooldown;  // optional: the picture again, filled to show the cooldown
    Engine::Ref<Engine::CanvasGroup> mainImageHolderGroup;
    Engine::Ref<Engine::CanvasGroup> lockedImageHolderGroup;  // the lock overlay
    Engine::Ref<Engine::CanvasGroup> focusHolderGroup;        // the highlight

    // ---- live ----
    Data::CardDataSO* CardDataSO = nullptr;  // the bound record (shared, lives for the run)
    bool isFocused = false;
    bool isUnlocked = false;  // the record's Unlocked as of binding or the last Lock/Unlock

    void OnPointerClick(const Engine::PointerEventData& eventData) override;
    void Init(Data::CardDataSO* dataSO) override;
    virtual void LockGUI();
    // Locks the record for this run (not saved).
    virtual void Lock();
    virtual void UnlockGUI();
    // Unlocks the record and saves its unlock flag.
    virtual void Unlock();
    void Focus() override;
    void Unfocus() override;
    // Highlight on, a tenth of a second, off.
    virtual void RapidFocus();
    [[nodiscard]] virtual Data::CardDataSO* GetCardDataSO() const { return CardDataSO; }

    void SetLevelText(const std::string& text);
    [[nodiscard]] bool IsFocused() const noexcept { return isFocused; }
    // The record's flag, live (not the isUnlocked copy); false when unbound.
    [[nodiscard]] bool IsUnlocked() const;

    // Registers the parts every card widget authors; derived types add theirs.
    template <class T>
    static void RegisterBaseFields(Engine::TypeBuilder<T>& t);

protected:
    Engine::Routine OnRapidFocusRoutine();

    Engine::Ref<Engine::Text> _levelText;  // authored: the level shown
};

}  // namespace Corvalis::Scripts::Base

namespace Corvalis::Scripts::Base {

template <class T>
void BaseCard::RegisterBaseFields(Engine::TypeBuilder<T>& t) {
    t.Field("mainImage", &BaseCard::mainImage)
        .Field("mainImageCooldown", &BaseCard::mainImageCooldown)
        .Field("mainImageHolderGroup", &BaseCard::mainImageHolderGroup)
        .Field("lockedImageHolderGroup", &BaseCard::lockedImageHolderGroup)
        .Field("focusHolderGroup", &BaseCard::focusHolderGroup)
        .Field("_levelText", &BaseCard::_levelText);
}

}  // namespace Corvalis::Scripts::Base
