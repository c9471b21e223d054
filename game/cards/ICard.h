// ICard: a card widget that can be bound to its data and highlighted.
//
// Every implementer also takes pointer clicks (the hand's cards, the upgrade
// screen's cards). BaseCard implements ICard<CardDataSO>.
#pragma once

#include "engine/ui/PointerEvents.h"

namespace Corvalis::Scripts::Interfaces {

template <class TData>
class ICard : public Engine::PointerClickHandler {
public:
    ~ICard() override = default;
    // Binds the widget to its record (shared: the widget reads it live).
    virtual void Init(TData* dataSO) = 0;
    virtual void Focus() = 0;
    virtual void Unfocus() = 0;
};

}  // namespace Corvalis::Scripts::Interfaces
