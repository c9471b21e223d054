/*
 * Makes the POSIX file calls behind the stored settings. Open, Write and Sync repeat a call that a
 * signal interrupted; the others run once. SyncDirectory is built from the virtual Open, Sync and
 * Close, so a subclass sees its steps too.
 */
#include "engine/settings/SettingsFileOps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace Engine {

int SettingsFileOps::Open(const std::filesystem::path& path, int flags, mode_t mode) {
    int fd;
    do fd = ::open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool SettingsFileOps::Write(int fd, std::string_view data, const std::filesystem::path&) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A short write goes on with the rest: if 60 of 100 bytes were taken, the next call gets
        // 40.
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool SettingsFileOps::Sync(int fd, const std::filesystem::path&) {
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
#ifdef __EMSCRIPTEN__
    // The page's files live in memory; its shell copies them into the
    // browser's IndexedDB (a write-ahead copy first, see web/shell.js).
    EM_ASM({ if (Module.persistData) Module.persistData(); });
#endif
    return rc == 0;
}

// Not repeated on EINTR: Linux has freed the descriptor by then, and its number may already belong
// to another file.
bool SettingsFileOps::Close(int fd, const std::filesystem::path&) { return ::close(fd) == 0; }

bool SettingsFileOps::Rename(const std::filesystem::path& from, const std::filesystem::path& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool SettingsFileOps::Remove(const std::filesystem::path& path) {
    // A file that is already gone counts as removed.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SettingsFileOps::SyncDirectory(const std::filesystem::path& dir, std::string& error) {
    const int fd = Open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        error = "cannot open directory \"" + dir.string() + "\": " + std::strerror(errno);
        return false;
    }
    const bool synced = Sync(fd, dir);
    // Kept before Close, which may change errno.
    const int e = errno;
    Close(fd, dir);
    if (!synced) error = "cannot sync directory \"" + dir.string() + "\": " + std::strerror(e);
    return synced;
}

SettingsFileOps& SettingsFileOps::Real() {
    // Holds no state, so the stores can share it.
    static SettingsFileOps real;
    return real;
}

}  // namespace Engine
