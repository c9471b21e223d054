/*
 * Keeps one process-wide list of UI textures in which Create appends and the id is the index, so a
 * lookup is a bounds check and an array access.
 */
#include "engine/ui/UITextures.h"

namespace Engine {

namespace {
std::vector<std::unique_ptr<UITexture>>& Store() {
    // Held by pointer, so a growing list leaves references from Create and Get valid.
    static std::vector<std::unique_ptr<UITexture>> s;
    return s;
}
}  // namespace

const UITexture* UITextures::Get(int id) {
    auto& s = Store();
    return id >= 0 && id < static_cast<int>(s.size()) ? s[static_cast<size_t>(id)].get() : nullptr;
}

UITexture* UITextures::Edit(int id) { return const_cast<UITexture*>(Get(id)); }

int UITextures::Count() { return static_cast<int>(Store().size()); }

UITexture& UITextures::Create(std::string name, int width, int height) {
    auto& s = Store();
    auto t = std::make_unique<UITexture>();
    t->id = static_cast<int>(s.size());
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    // Starts fully transparent; a 256 by 128 texture takes 131072 bytes.
    t->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    s.push_back(std::move(t));
    return *s.back();
}

const std::vector<std::unique_ptr<UITexture>>& UITextures::All() { return Store(); }

}  // namespace Engine
