// Textures the UI draws from: the procedural sprite atlas (id 0) and one
// glyph atlas per font and pixel size (ids from 1). Each is RGBA8, rows top
// to bottom, straight alpha; glyphs and most sprites are white with coverage
// in alpha, so the quad colour tints them.
//
// Textures are made once and live for the run (shared by every world); a
// renderer uploads a texture when it first sees its id and again whenever
// its `version` grows. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct UITexture {
    int id = 0;
    std::string name;             // "sprites", "DejaVuSans-Bold@32"
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4
    uint32_t version = 1;
};

class UITextures {
public:
    // The texture with this id, or nullptr.
    [[nodiscard]] static const UITexture* Get(int id);
    // The same, to fill in (bump `version` after).
    [[nodiscard]] static UITexture* Edit(int id);
    [[nodiscard]] static int Count();
    // Makes a new texture; the returned one may be filled until first drawn.
    static UITexture& Create(std::string name, int width, int height);
    // Every texture made so far (index = id).
    [[nodiscard]] static const std::vector<std::unique_ptr<UITexture>>& All();
};

}  // namespace Engine
