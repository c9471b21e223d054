/*
 * Turns the last drawn frame into a PNG file on disk. Screenshot asks the concrete renderer for
 * its pixels through ReadPixels and passes them to WritePng, which checks their size, encodes them
 * and writes them out. The first step that fails puts its reason in `error` and ends the work.
 */
#include "engine/render/Renderer.h"

#include <stb_image_write.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace Engine {

bool Renderer::Screenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    if (!ReadPixels(pixels, w, h, error)) return false;
    return WritePng(path, pixels, w, h, error);
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error) {
    // The cast makes the whole product size_t, so a large picture cannot overflow int. A buffer
    // longer than needed is accepted.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        error = "screenshot " + path + ": no pixels to write";
        return false;
    }
    // Encoded in memory, then written with every call checked: the library's
    // own file writer ignores a failed write and would leave an empty file
    // (a full disk) behind a success.
    std::string png;
    // The encoder may hand over its output in pieces, so each is appended.
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) || png.empty()) {
        error = "screenshot " + path + ": the picture could not be encoded";
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        error = "screenshot " + path + ": cannot write the file (" + std::strerror(errno) + ")";
        return false;
    }
    std::string_view rest = png;
    int failed = 0;
    while (!rest.empty() && !failed) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        // A signal stopped the call before anything was written.
        if (n < 0 && errno == EINTR) continue;
        // A write that takes nothing counts as a full disk; otherwise the loop would never end.
        if (n <= 0) failed = n < 0 ? errno : ENOSPC;
        else rest.remove_prefix(static_cast<size_t>(n));
    }
    // Close can report a late write error; an earlier one is kept.
    if (::close(fd) != 0 && !failed) failed = errno;
    if (failed) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());  // no half picture
        error = "screenshot " + path + ": cannot write the file (" + std::strerror(failed) + ")";
        return false;
    }
    return true;
}

}  // namespace Engine
