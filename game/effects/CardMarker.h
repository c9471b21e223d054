// CardMarker: a timeline marker that records a card use.
//
// Timelines carry it as a marker whose payload names the card record, where
// it was used and by which side:
//
//   { "time": 1.5, "name": "CardUse",
//     "payload": { "card": "data/cards/warrior.json", "position": [0, 0, -4], "faction": "Player" } }
//
// Read turns such a marker into the record; a payload that does not fit
// fails with a message naming the marker and the field. Its notification
// identifier is the empty one: nothing in the game listens for card markers.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "game/foundations/Fwd.h"
#include "game/placeables/Placeable.h"

namespace Engine {
class ContentDatabase;
struct TimelineMarker;
}

namespace Corvalis::Scripts::Timeline {

struct CardMarker {
    Data::CardDataSO* card = nullptr;
    Engine::Vector3 position{0};
    Placeables::Placeable::Faction faction = Placeables::Placeable::Faction::Player;

    // The notification identifier of every card marker.
    [[nodiscard]] static const std::string& Id();

    // The marker's payload as a card use, its card loaded from `content`;
    // nullopt with `error` set when a field is missing or wrong.
    [[nodiscard]] static std::optional<CardMarker> Read(const Engine::TimelineMarker& marker, Engine::ContentDatabase& content,
                                                        std::string& error);
};

}  // namespace Corvalis::Scripts::Timeline
