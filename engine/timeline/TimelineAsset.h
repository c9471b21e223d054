// A timeline: a length in seconds and markers at times along it.
//
// Authored as a data asset; markers may be listed in any order and are
// played in time order (equal times in listed order):
//
//   { "type": "TimelineAsset", "fields": { "duration": 3.0, "markers": [
//       { "time": 0.5, "name": "Crack" },
//       { "time": 2.0, "name": "Collapse", "payload": { "faction": "Player" } } ] } }
//
// A TimelinePlayer plays it and calls its listeners as the playhead passes
// each marker. Markers after `duration` never fire.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Fields.h"

namespace Engine {

struct TimelineMarker {
    double time = 0;         // seconds from the start, >= 0
    std::string name;        // what the marker stands for ("Collapse")
    nlohmann::json payload;  // free data for listeners; null when absent
    friend bool operator==(const TimelineMarker&, const TimelineMarker&) = default;
};

class TimelineAsset final : public DataAsset {
public:
    double duration = 0;                  // seconds, >= 0
    std::vector<TimelineMarker> markers;  // any order

    // Indices of `markers` by time (stable for equal times).
    [[nodiscard]] std::vector<size_t> MarkerOrder() const;
};

// Content: { "time": seconds, "name": "text", "payload": any }.
template <>
struct FieldCodec<TimelineMarker> {
    static std::string Read(TimelineMarker& v, const nlohmann::json& j, FieldContext&);
};

}  // namespace Engine
