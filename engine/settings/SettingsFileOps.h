// The file-system calls of the stored settings, as one seam.
//
// Every open, write, sync, rename and removal the store makes goes through a
// SettingsFileOps, so tests can count and order the syncs themselves: a
// killed process cannot show a missing fsync (the data is still in the page
// cache), but a recording subclass can. The base class makes the real POSIX
// calls; a test overrides what it watches and calls the base. Calls come
// from the main thread and from the store's writer thread: an override that
// records must lock.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

class SettingsFileOps {
public:
    virtual ~SettingsFileOps() = default;

    // open(2); -1 with errno set on failure.
    virtual int Open(const std::filesystem::path& path, int flags, mode_t mode);
    // All of `data`, retrying short writes and EINTR; false with errno set.
    virtual bool Write(int fd, std::string_view data, const std::filesystem::path& what);
    // fsync(2) of a file's data, or of a directory's entries; false with errno set.
    virtual bool Sync(int fd, const std::filesystem::path& what);
    virtual bool Close(int fd, const std::filesystem::path& what);
    // rename(2): atomically replaces `to`.
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual bool Remove(const std::filesystem::path& path);

    // Opens `dir`, syncs it and closes it; `error` says what failed.
    bool SyncDirectory(const std::filesystem::path& dir, std::string& error);

    // The plain POSIX calls.
    static SettingsFileOps& Real();
};

}  // namespace Engine
