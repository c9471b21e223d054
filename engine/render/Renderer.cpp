/*
 * Holds the screenshot path shared by the renderers: the base class fetches the last frame through
 * the virtual ReadPixels and hands the bytes to WritePng. Either step can fail, and its message in
 * `error` reaches the caller unchanged.
 */
#include "engine/render/Renderer.h"

#include <stb_image_write.h>

#include <cerrno>
#include <cstring>

namespace Engine {

bool Renderer::Screenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!ReadPixels(pixels, w, h, error)) return false;
    return WritePng(path, pixels, w, h, error);
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        error = "screenshot " + path + ": no pixels to write";
        return false;
    }
    // Cleared first so that an old errno is not reported; stb may fail without setting one.
    errno = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "screenshot " + path + ": cannot write the file" +
                (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
        return false;
    }
    return true;
}

}  // namespace Engine
