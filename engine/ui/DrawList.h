// The UI draw list: what the renderer draws for the UI each frame.
//
// Built in the LayOutUI step by the UI system (before the renderer runs), also
// headless. It is a list of canvas batches in draw order (lowest sorting
// order first; within one order by hierarchy), each a run of quads in draw
// order (parents before children, siblings in order).
//
// A quad is four corners with one UV each, into one texture (the procedural
// sprite atlas or a glyph atlas, see UITextures). Corners are bottom-left,
// top-left, top-right, bottom-right; draw it as the triangles (0,1,2) and
// (0,2,3). Overlay batches are in screen pixels (origin bottom-left, y up,
// z to be ignored); world-space batches are in world units for the camera's
// view-projection. Colours are straight (not premultiplied) alpha, already
// multiplied by tints and canvas-group alpha: blend with
// src_alpha, one_minus_src_alpha and sample texture x colour.
//
// Fills and clipping are already applied to the geometry: a filled image
// arrives as the quads of its visible part (a radial fill as up to four
// quads whose corners move along the cut), and a quad in a ClipRect is cut
// to the mask when both are axis-aligned. `clipped` + `clip` remain set on
// every masked quad so a renderer may also scissor (needed only for rotated
// quads). The fill fields record what the source image asked for (for tests
// and debugging); the renderer needs nothing special for them.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace Engine {

class Canvas;
class Graphic;

enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

struct UIQuad {
    Vector3 corners[4];        // bottom-left, top-left, top-right, bottom-right
    Vector2 uv[4];             // texture coordinates per corner; v = 0 is the texture's first row
    Color color{1, 1, 1, 1};   // straight alpha
    int texture = 0;           // UITextures id; 0 = the sprite atlas
    bool clipped = false;      // inside a ClipRect
    Rect clip;                 // clip rectangle, x/y of the batch's space
    bool filled = false;       // came from a filled image
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1;
    const Graphic* source = nullptr;  // the graphic that emitted it (valid during the frame)
};

struct UICanvasBatch {
    const Canvas* canvas = nullptr;
    bool worldSpace = false;
    int sortingOrder = 0;
    size_t firstQuad = 0;   // index into UIDrawList::quads (unless external)
    size_t quadCount = 0;
    // Quads the UI keeps from frame to frame (a run of unchanged health bars),
    // drawn from where they lie: valid until the next draw list is built.
    const UIQuad* external = nullptr;
};

struct UIDrawList {
    Vector2 screenSize{0};  // pixels the overlay batches were laid out for
    std::vector<UICanvasBatch> batches;
    std::vector<UIQuad> quads;  // of the batches that are not external, in order

    void Clear() {
        batches.clear();
        quads.clear();
    }
    // The first of a batch's quads, wherever they lie.
    [[nodiscard]] const UIQuad* QuadsOf(const UICanvasBatch& b) const noexcept {
        return b.external ? b.external : quads.data() + b.firstQuad;
    }
    // Quads of every batch.
    [[nodiscard]] size_t QuadCount() const noexcept {
        size_t n = quads.size();
        for (const auto& b : batches)
            if (b.external) n += b.quadCount;
        return n;
    }
    // Quads emitted by one graphic, in draw order (tests).
    [[nodiscard]] std::vector<const UIQuad*> QuadsOf(const Graphic* g) const {
        std::vector<const UIQuad*> out;
        for (const auto& b : batches) {
            const UIQuad* q = QuadsOf(b);
            for (size_t i = 0; i < b.quadCount; ++i)
                if (q[i].source == g) out.push_back(&q[i]);
        }
        return out;
    }
};

}  // namespace Engine
