/*
 * Reads outside files into memory and keeps resolved paths inside a root folder, turning failures
 * into a status or an empty path plus an error fragment. The fragments start with a verb ("is a
 * FIFO, ...", "cannot be read ...") so the caller can put the file's name in front; a root that
 * cannot be resolved is named in the text itself. ReadRegularFile checks by path, opens, checks
 * the open descriptor again, then reads in blocks under the caller's limit. ResolveUnderRoot opens
 * nothing and is a separate step that the read does not call. No state is shared between calls.
 */
#include "engine/core/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine::Files {

namespace fs = std::filesystem;

namespace {

// There is no symbolic link case because stat and fstat report the target of a link, not the link.
std::string_view TypeOfMode(mode_t mode) noexcept {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The shift rounds down: 64u << 20 gives "64 MiB", and a limit of 1.5 MiB would read "1 MiB".
std::string Megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

std::string_view DescribeFileType(fs::file_type type) noexcept {
    switch (type) {
        case fs::file_type::regular: return "a regular file";
        case fs::file_type::directory: return "a directory";
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::character: return "a character device";
        case fs::file_type::block: return "a block device";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::symlink: return "a symbolic link";
        default: return "not a regular file";
    }
}

ReadStatus ReadRegularFile(const fs::path& path, size_t maxBytes, std::string& out, std::string& error) {
    out.clear();
    // By type first: opening a FIFO blocks until a writer comes, and a device
    // may never end.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means a parent in the path is not a folder, so it counts as absent too; `error`
        // stays untouched for NotFound.
        if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::NotFound;
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return ReadStatus::Refused;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "is " + std::string(TypeOfMode(st.st_mode)) + ", not a regular file";
        return ReadStatus::Refused;
    }
    // Non-blocking, so a FIFO swapped in after the check cannot block the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadStatus::NotFound;
        error = std::string("cannot be read (") + std::strerror(errno) + ")";
        return ReadStatus::Refused;
    }
    // Closes the descriptor on each return below, including the refusals inside the read loop.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "is " + std::string(TypeOfMode(st.st_mode)) + ", not a regular file";
        return ReadStatus::Refused;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = "is larger than " + Megabytes(maxBytes) + " (" + std::to_string(st.st_size) + " bytes)";
        return ReadStatus::Refused;
    }
    // The size is only a hint for the allocation; the loop runs until read reports the end, so a
    // file that shrank or grew since fstat is still read to its real end.
    out.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so the read is simply
            // repeated.
            if (errno == EINTR) continue;
            error = std::string("cannot be read (") + std::strerror(errno) + ")";
            // Drops the blocks read so far, so a refused read never leaves partial content in
            // `out`.
            out.clear();
            return ReadStatus::Refused;
        }
        if (n == 0) break;
        // A file that grows while it is read still stops at the limit.
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            error = "is larger than " + Megabytes(maxBytes);
            out.clear();
            return ReadStatus::Refused;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    return ReadStatus::Ok;
}

fs::path ResolveUnderRoot(const fs::path& root, const fs::path& relative, std::string& error) {
    std::error_code ec;
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec) {
        error = "the folder " + root.string() + " cannot be resolved (" + ec.message() + ")";
        return {};
    }
    // Resolved from the unresolved root, so both sides go through the same links before they are
    // compared.
    const fs::path real = fs::weakly_canonical(root / relative, ec);
    if (ec) {
        error = "cannot be resolved (" + ec.message() + ")";
        return {};
    }
    // Component by component: "/a/content2" is not inside "/a/content".
    auto r = realRoot.begin(), p = real.begin();
    for (; r != realRoot.end(); ++r, ++p) {
        // "/a/content/" ends in an empty component that "/a/content/x" does not have; comparing it
        // would refuse a path that is inside.
        if (r->empty() && std::next(r) == realRoot.end()) break;  // a trailing separator
        if (p == real.end() || *r != *p) {
            error = "leads outside the folder through a symbolic link (to " + real.string() + ")";
            return {};
        }
    }
    return real;
}

}  // namespace Engine::Files
