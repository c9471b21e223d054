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
    size_t firstQuad = 0;   // index into UIDrawList::quads
    size_t quadCount = 0;
};

struct UIDrawList {
    Vector2 screenSize{0};  // pixels the overlay batches were laid out for
    std::vector<UICanvasBatch> batches;
    std::vector<UIQuad> quads;

    void Clear() {
        batches.clear();
        quads.clear();
    }
    // Quads emitted by one graphic (tests).
    [[nodiscard]] std::vector<const UIQuad*> QuadsOf(const Graphic* g) const {
        std::vector<const UIQuad*> out;
        for (const auto& q : quads)
            if (q.source == g) out.push_back(&q);
        return out;
    }
};

}  // namespace Engine
