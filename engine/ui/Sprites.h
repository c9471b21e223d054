// Procedural sprites: every picture the UI shows is drawn in code at start-up
// into one atlas (UITextures id 0), so the game needs no image files.
//
// Shapes: "White" (a plain quad), "RoundedRect" and "RoundedRectSmall"
// (nine-sliced: corners keep their size when stretched), "Circle", "Ring",
// "Glow" (soft radial fade). Icons (white silhouettes, some with grey detail,
// tinted by the image colour): "Sword", "Bow", "Staff", "Horse", "Castle",
// "Coin", "Gem", "Lock", "Star", "Heart", "Pause", "Play", "ArrowLeft",
// "ArrowRight", "ArrowUp", "ArrowDown", "Hand", "Gear", "Check", "Cross",
// "Shield", "Lightning", "Plus", "Minus", "Trophy", "Skull".
//
// Names are case-sensitive. Where each sprite lies in the atlas is worked out
// once, on first use (cheap); its pixels are painted by Paint, which a
// renderer calls when it starts, so neither headless runs nor play pay for it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace Engine {

struct SpriteInfo {
    std::string name;
    Vector2 uvMin{0}, uvMax{0};  // top-left and bottom-right in the atlas (v = 0 is the first row)
    int width = 0, height = 0;   // pixels
    // Nine-slice border in sprite pixels: left, bottom, right, top (0 = not sliced).
    Vector4 border{0};
    int texture = -1;            // UITextures id it samples; -1 = the procedural atlas
    Vector2 pivot{0.5f};         // 0..1 of the rectangle, from its bottom-left
    float pixelsPerUnit = 100;   // texture pixels per world unit
    [[nodiscard]] float aspect() const noexcept { return height > 0 ? float(width) / float(height) : 1.0f; }
    [[nodiscard]] bool hasBorder() const noexcept { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

class Sprites {
public:
    // The sprite of that name, or nullptr. "" is the plain white quad.
    [[nodiscard]] static const SpriteInfo* Find(std::string_view name);
    [[nodiscard]] static const SpriteInfo& White();
    [[nodiscard]] static std::vector<std::string> Names();
    // Texture id of the atlas (lays it out on first call; see Paint).
    [[nodiscard]] static int AtlasTexture();
    // Paints the atlas's pixels, once; until then they are transparent.
    static void Paint();
    // The texture a sprite samples: its own, or the atlas.
    [[nodiscard]] static int TextureOf(const SpriteInfo& sprite);
    // A sprite over `texture`'s pixels from `(x, y)` (top-left origin), `width`
    // by `height`, named after the texture; nullptr for an unknown texture id.
    [[nodiscard]] static std::shared_ptr<const SpriteInfo> FromTexture(int texture, int x, int y, int width, int height,
                                                                       Vector2 pivot, float pixelsPerUnit);
};

}  // namespace Engine
