// Layer names: the 32 object layers and the masks physics queries take.
//
// An object's `layer` is a number 0..31; content names it ("Placeable") and
// queries select layers by mask (bit n = layer n). The table starts with the
// engine's and the game's layers at fixed numbers, so a mask means the same in
// every run:
//
//   0 Default   1 TransparentFX   2 Ignore Raycast   4 Water   5 UI
//   8 PlayingField   9 Placeable   10 PlacementArea   11 ForbiddenArea
//   12 Canvas3DObject   13 Player   14 Opponent
//
// More names may be defined at start-up (`Define`); they take the lowest free
// number from 8 on. Main thread only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

class Layers {
public:
    static constexpr int kCount = 32;
    static constexpr int kDefault = 0;
    static constexpr int kEverything = -1;  // mask of every layer

    // Number of a named layer, or -1 when no layer has that name.
    [[nodiscard]] static int NameToLayer(std::string_view name);
    // Name of a layer, or "" for an unnamed or out-of-range number.
    [[nodiscard]] static std::string LayerToName(int layer);
    // Mask with the bit of every named layer set; unknown names add nothing.
    [[nodiscard]] static int MaskOfNames(std::initializer_list<std::string_view> names);
    [[nodiscard]] static constexpr int MaskOf(int layer) noexcept {
        return layer >= 0 && layer < kCount ? static_cast<int>(1u << static_cast<unsigned>(layer)) : 0;
    }
    // Names a new layer (or returns the existing number); -1 when the name is
    // empty or all 32 layers are taken.
    static int Define(std::string_view name);
    // "Default, TransparentFX, ..." for error messages.
    [[nodiscard]] static std::string KnownNames();
};

}  // namespace Engine
