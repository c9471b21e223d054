// Materials: named colour and float properties read by the renderer's shaders.
//
// A material is a small bag of properties looked up by name ("_Color",
// "_FresnelColor", "_FresnelBias"…). Names are interned once into property ids
// so the renderer reads them without string compares each frame; the game and
// tweens may use either form. A property that was never set reads as the
// built-in default for the well-known names (white colour, no highlight) and
// as zero otherwise.
//
// Sharing: a MeshRenderer holds a shared
// material; asking it for `material()` gives the renderer its own copy on
// first use, so changing one unit's highlight never touches another unit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Engine {

// The property names the built-in shaders read.
namespace MaterialProperty {
inline constexpr const char* kColor = "_Color";                          // albedo multiplier and alpha; default white
inline constexpr const char* kAccentColor = "_AccentColor";              // tinted parts without a faction; default grey
inline constexpr const char* kFresnelColor = "_FresnelColor";            // rim colour (alpha scales it); default none
inline constexpr const char* kFresnelBias = "_FresnelBias";              // added to the rim term; default 0
inline constexpr const char* kFresnelMultiplier = "_FresnelMultiplier";  // rim strength at grazing angles; default 3
inline constexpr const char* kEmission = "_Emission";                    // 0..1 share of unlit colour; default 0
}  // namespace MaterialProperty

class Material : public Object {
public:
    explicit Material(std::string name = "Material");

    std::string name;

    // Interned id of a property name, stable for the run.
    [[nodiscard]] static int PropertyToID(std::string_view property);

    void SetColor(std::string_view property, const Color& value) { SetColor(PropertyToID(property), value); }
    void SetColor(int id, const Color& value);
    [[nodiscard]] Color GetColor(std::string_view property) const { return GetColor(PropertyToID(property)); }
    [[nodiscard]] Color GetColor(int id) const;

    void SetFloat(std::string_view property, float value) { SetFloat(PropertyToID(property), value); }
    void SetFloat(int id, float value);
    [[nodiscard]] float GetFloat(std::string_view property) const { return GetFloat(PropertyToID(property)); }
    [[nodiscard]] float GetFloat(int id) const;

    [[nodiscard]] bool HasColor(std::string_view property) const;
    [[nodiscard]] bool HasFloat(std::string_view property) const;

    // The main colour, "_Color".
    [[nodiscard]] Color color() const;
    void SetMainColor(const Color& c);

private:
    struct ColorEntry {
        int id;
        Color value;
    };
    struct FloatEntry {
        int id;
        float value;
    };
    std::vector<ColorEntry> _colors;
    std::vector<FloatEntry> _floats;
};

}  // namespace Engine
