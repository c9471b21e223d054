/*
 * Sorts a timeline's markers through a list of indices and reads single markers from JSON,
 * reporting a problem as text and success as an empty string.
 */
#include "engine/timeline/TimelineAsset.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Engine {

BK_REGISTER_TYPE(TimelineAsset, "TimelineAsset") {
    t.Field("duration", &TimelineAsset::duration, Range{0, 1e6}, "seconds").Field("markers", &TimelineAsset::markers);
}

// Sorts indices and leaves the markers where they are: times 2, 0.5, 0.5 give 1, 2, 0.
std::vector<size_t> TimelineAsset::MarkerOrder() const {
    std::vector<size_t> order(markers.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return markers[a].time < markers[b].time; });
    return order;
}

std::string FieldCodec<TimelineMarker>::Read(TimelineMarker& v, const nlohmann::json& j, FieldContext&) {
    if (!j.is_object()) return "expected a marker {\"time\": seconds, \"name\": \"text\"}, got " + DescribeJson(j);
    // Filled separately and moved into `v` at the very end, so a failed read leaves `v` unchanged.
    TimelineMarker m;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "time") {
            if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0)
                return "marker \"time\": expected a number of seconds >= 0, got " + DescribeJson(*it);
            m.time = it->get<double>();
        } else if (key == "name") {
            if (!it->is_string()) return "marker \"name\": expected a text, got " + DescribeJson(*it);
            m.name = it->get<std::string>();
        } else if (key == "payload") {
            m.payload = *it;
        } else {
            // A misspelt key ends in an error here instead of being silently dropped.
            return "marker: unknown key \"" + key + "\" (known: time, name, payload)";
        }
    }
    // Only the time is required; a marker without a name or payload keeps the defaults.
    if (!j.contains("time")) return "marker: \"time\" is missing";
    v = std::move(m);
    return {};
}

}  // namespace Engine
