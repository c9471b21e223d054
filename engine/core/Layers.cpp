/*
 * Keeps one array of layer names indexed by layer number, where an empty string marks a free slot.
 * Lookups scan it in number order, and Define fills free slots in place, so a new name resolves
 * only after its Define call.
 */
#include "engine/core/Layers.h"

#include <array>

namespace Engine {

namespace {
// Built on the first call, so static initialisers elsewhere can already use it.
std::array<std::string, Layers::kCount>& Table() {
    static std::array<std::string, Layers::kCount> t = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "PlayingField";
        n[9] = "Placeable";
        n[10] = "PlacementArea";
        n[11] = "ForbiddenArea";
        n[12] = "Canvas3DObject";
        n[13] = "Player";
        n[14] = "Opponent";
        return n;
    }();
    return t;
}
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    // Without this check an empty name would match slot 3, the first unnamed one.
    if (name.empty()) return -1;
    const auto& t = Table();
    for (int i = 0; i < kCount; ++i)
        if (t[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return Table()[static_cast<size_t>(layer)];
}

int Layers::MaskOfNames(std::initializer_list<std::string_view> names) {
    int mask = 0;
    // "Water" and "UI" give 16 | 32 = 48; an unknown name's -1 becomes 0.
    for (std::string_view n : names) mask |= MaskOf(NameToLayer(n));
    return mask;
}

int Layers::Define(std::string_view name) {
    if (name.empty()) return -1;
    if (int existing = NameToLayer(name); existing >= 0) return existing;
    auto& t = Table();
    // Slots 8 to 14 start filled, so the first new name gets 15.
    for (int i = 8; i < kCount; ++i)
        if (t[static_cast<size_t>(i)].empty()) {
            t[static_cast<size_t>(i)] = std::string(name);
            return i;
        }
    return -1;
}

std::string Layers::KnownNames() {
    std::string out;
    for (const auto& n : Table())
        if (!n.empty()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace Engine
