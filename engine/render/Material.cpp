/*
 * Keeps colours and floats per material in two short lists keyed by integer id, with one
 * process-wide table turning names into ids. Name-based calls pass through PropertyToID first,
 * then a linear search finds the entry. A getter that finds none falls back to the built-in
 * defaults, so reading does not add an entry.
 */
#include "engine/render/Material.h"

#include <mutex>
#include <unordered_map>

namespace Engine {

namespace {

struct PropertyTable {
    std::unordered_map<std::string, int> ids;
    std::mutex mutex;
};

// Built on first call, because the id constants below already intern names during static
// initialisation.
PropertyTable& Table() {
    static PropertyTable t;
    return t;
}

// Ids of the well-known names, fixed at start-up so defaults resolve quickly.
const int kColorId = Material::PropertyToID(MaterialProperty::kColor);
const int kAccentId = Material::PropertyToID(MaterialProperty::kAccentColor);
const int kFresnelMultiplierId = Material::PropertyToID(MaterialProperty::kFresnelMultiplier);

// Zero alpha keeps an unset rim colour invisible, since alpha scales it.
Color DefaultColor(int id) {
    if (id == kColorId) return {1, 1, 1, 1};
    if (id == kAccentId) return {0.62f, 0.6f, 0.56f, 1};
    return {0, 0, 0, 0};
}

float DefaultFloat(int id) {
    if (id == kFresnelMultiplierId) return 3.0f;
    return 0.0f;
}

}  // namespace

Material::Material(std::string n) : name(std::move(n)) {}

int Material::PropertyToID(std::string_view property) {
    auto& t = Table();
    std::lock_guard lock(t.mutex);
    // The table size before insertion becomes the new id: with three names interned, a fourth gets
    // 3, and asking again returns 3 because try_emplace leaves an existing entry alone.
    auto [it, inserted] = t.ids.try_emplace(std::string(property), static_cast<int>(t.ids.size()));
    return it->second;
}

void Material::SetColor(int id, const Color& value) {
    // Overwriting in place keeps one entry per id, so the getters can stop at the first match.
    for (auto& e : _colors)
        if (e.id == id) {
            e.value = value;
            return;
        }
    _colors.push_back({id, value});
}

Color Material::GetColor(int id) const {
    for (const auto& e : _colors)
        if (e.id == id) return e.value;
    return DefaultColor(id);
}

void Material::SetFloat(int id, float value) {
    for (auto& e : _floats)
        if (e.id == id) {
            e.value = value;
            return;
        }
    _floats.push_back({id, value});
}

float Material::GetFloat(int id) const {
    for (const auto& e : _floats)
        if (e.id == id) return e.value;
    return DefaultFloat(id);
}

bool Material::HasColor(std::string_view property) const {
    const int id = PropertyToID(property);
    for (const auto& e : _colors)
        if (e.id == id) return true;
    return false;
}

bool Material::HasFloat(std::string_view property) const {
    const int id = PropertyToID(property);
    for (const auto& e : _floats)
        if (e.id == id) return true;
    return false;
}

Color Material::color() const { return GetColor(kColorId); }
void Material::SetMainColor(const Color& c) { SetColor(kColorId, c); }

}  // namespace Engine
