/*
 * Turns a timeline marker's JSON payload into a typed card marker, or into an error text that
 * names the marker, its time and the field at fault. The payload's shape is checked first, then
 * each field is decoded by the engine's codec for its type. The codec resolves names through a
 * context that passes asset paths to the content database and refuses scene objects and templates.
 */
#include "game/effects/CardMarker.h"

#include "engine/content/ContentDatabase.h"
#include "engine/core/Fields.h"
#include "engine/timeline/TimelineAsset.h"
#include "game/data/CardDataSO.h"

namespace Corvalis::Scripts::Timeline {

namespace {

// A marker's payload names assets only: objects and templates have no place in it.
class PayloadContext final : public Engine::FieldContext {
public:
    explicit PayloadContext(Engine::ContentDatabase& content) : _content(content) {}
    Engine::SceneObject* ResolveObject(const std::string&, std::string& error) override {
        error = "a card marker names no scene objects";
        return nullptr;
    }
    Engine::DataAsset* ResolveAsset(const std::string& path, std::string& error) override {
        return _content.LoadAsset(path, &error);
    }
    Engine::Template* ResolveTemplate(const std::string&, std::string& error) override {
        error = "a card marker names no templates";
        return nullptr;
    }

private:
    // Held by reference, so the database must outlive the context; Read keeps the context on its
    // stack for one call only.
    Engine::ContentDatabase& _content;
};

// Returns true on success and leaves the error text alone; a missing field and a codec complaint
// both return false with the field named. The codec may have touched the output before failing, so
// callers should drop it on false.
template <class T>
bool ReadField(const nlohmann::json& payload, const char* name, T& out, Engine::FieldContext& ctx, const std::string& where,
               std::string& error) {
    const auto it = payload.find(name);
    if (it == payload.end()) {
        error = where + ": field \"" + name + "\" is missing";
        return false;
    }
    const std::string problem = Engine::FieldCodec<T>::Read(out, *it, ctx);
    if (!problem.empty()) error = where + ": field \"" + name + "\": " + problem;
    return problem.empty();
}

}  // namespace

const std::string& CardMarker::Id() {
    static const std::string empty;
    return empty;
}

std::optional<CardMarker> CardMarker::Read(const Engine::TimelineMarker& marker, Engine::ContentDatabase& content, std::string& error) {
    const std::string where = "card marker \"" + marker.name + "\" at " + std::to_string(marker.time) + " s";
    // Without this check, a payload that is an array or a number would be reported as lacking its
    // first field, which hides the real mistake.
    if (!marker.payload.is_object()) {
        error = where + ": expected a payload object with \"card\", \"position\" and \"faction\"";
        return std::nullopt;
    }
    PayloadContext ctx(content);
    CardMarker m;
    // The chain stops at the first failure, so its message is not overwritten by a later field's,
    // and the half-filled marker is discarded.
    if (!ReadField(marker.payload, "card", m.card, ctx, where, error) ||
        !ReadField(marker.payload, "position", m.position, ctx, where, error) ||
        !ReadField(marker.payload, "faction", m.faction, ctx, where, error))
        return std::nullopt;
    return m;
}

}  // namespace Corvalis::Scripts::Timeline
