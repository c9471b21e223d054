// Image: a coloured, optionally filled, procedural sprite in a rectangle.
//
//   Simple   the sprite stretched over the rectangle (or fitted, keeping its
//            aspect, with preserveAspect)
//   Sliced   nine-slice: the sprite's border keeps its size (in canvas units =
//            sprite pixels / pixelsPerUnitMultiplier), the middle stretches;
//            borders shrink together when the rectangle is too small
//   Filled   only a part of the sprite shows, `fillAmount` 0..1 of it, cut
//            horizontally, vertically or radially (Radial360 turns around the
//            centre from `fillOrigin`, clockwise unless `fillClockwise` is false)
//
// fillOrigin: Horizontal 0 = left, 1 = right; Vertical 0 = bottom, 1 = top;
// Radial360 0 = bottom, 1 = right, 2 = top, 3 = left (counter-clockwise from the bottom);
// Radial90 0..3 = bottom-left, top-left, top-right, bottom-right corner;
// Radial180 0..3 = bottom, left, top, right edge.
#pragma once

#include <memory>
#include <string>

#include "engine/ui/DrawList.h"
#include "engine/ui/Graphic.h"

namespace Engine {

struct SpriteInfo;

enum class ImageType { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };

class Image final : public Behaviour<Image, Graphic> {
public:
    std::string sprite;                  // procedural sprite name (Sprites.h); "" = plain white
    ImageType type = ImageType::Simple;  // Tiled draws as Simple
    bool preserveAspect = false;         // Simple and Filled: fit the sprite's aspect inside the rectangle
    bool fillCenter = true;              // Sliced: draw the middle
    float pixelsPerUnitMultiplier = 1;   // Sliced: sprite pixels per canvas unit of border, > 0
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;                  // see above
    bool fillClockwise = true;
    float fillAmount = 1;                // 0..1

    // The sprite drawn: the one set by SetSprite, else the named one (white
    // when the name is unknown; reported once).
    [[nodiscard]] const SpriteInfo& spriteInfo() const;
    // Draws `made` (a sprite over a texture of its own) instead of the named
    // sprite; none goes back to the name.
    void SetSprite(std::shared_ptr<const SpriteInfo> made) { _madeSprite = std::move(made); }
    [[nodiscard]] const std::shared_ptr<const SpriteInfo>& madeSprite() const noexcept { return _madeSprite; }
    void SetFillAmount(float amount) noexcept;

    void Emit(UIDrawList& list, const RectFrameState& state) override;

    // Everything Emit reads besides the layout: an image whose look and
    // layout are unchanged emits the same quads (the UI keeps them).
    struct Look {
        Color color, tint;
        const SpriteInfo* sprite;
        ImageType type;
        bool preserveAspect, fillCenter, fillClockwise;
        float pixelsPerUnitMultiplier;
        FillMethod fillMethod;
        int fillOrigin;
        float fillAmount;
        bool operator==(const Look&) const = default;
    };
    [[nodiscard]] Look CurrentLook() const {
        return {color, tint(), &spriteInfo(), type, preserveAspect, fillCenter, fillClockwise, pixelsPerUnitMultiplier,
                fillMethod, fillOrigin, fillAmount};
    }

    // The quads of a fill of `rect` (local space) with the sprite's `uv`
    // (min = top-left, max = bottom-right); exposed for tests and the renderer.
    // Appends to `outCorners` / `outUV` four entries per quad.
    static void BuildFill(const Rect& rect, Vector2 uvMin, Vector2 uvMax, FillMethod method, int origin,
                          bool clockwise, float amount, std::vector<Vector2>& outCorners,
                          std::vector<Vector2>& outUV);

private:
    Rect DrawRect(const Rect& rect, const SpriteInfo& s) const;
    std::shared_ptr<const SpriteInfo> _madeSprite;  // shared: clones of the image draw the same picture
    mutable const SpriteInfo* _cached = nullptr;
    mutable std::string _cachedName;
    mutable bool _reported = false;
    std::vector<Vector2> _scratchCorners, _scratchUV;  // reused every frame
};

}  // namespace Engine
