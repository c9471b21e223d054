// Reading files that come from outside the program: content, fonts, the
// stored settings, catalogues.
//
// Everything a player or a modder can put on disk is read through here, so
// that no file can hang the game, exhaust its memory or lead it outside the
// folder it was told to read from:
//   - only regular files are opened: a FIFO, a device (the zero device, a
//     terminal), a socket or a folder is refused by its type before it is
//     opened, and the type is checked again on the open descriptor, so a file
//     swapped in between is refused too;
//   - a file larger than the caller's limit is refused without reading it all;
//   - a path under a root is resolved (every symlink followed) and must stay
//     inside the resolved root; a symlink that leads out is refused.
//
// Errors are returned, never thrown or logged: the caller knows which file,
// object and field to name. Any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine::Files {

// Limits of what one read may take; each caller picks the one that fits.
inline constexpr size_t kMaxContentFileBytes = 64u << 20;   // a scene, template, data asset, controller, catalogue
inline constexpr size_t kMaxFontFileBytes = 32u << 20;      // a TrueType font
inline constexpr size_t kMaxSettingsFileBytes = 16u << 20;  // the stored settings (a few thousand lines in practice)

enum class ReadStatus { Ok, NotFound, Refused };

// Reads a whole regular file into `out`. NotFound when nothing is at `path`
// (or a parent is not a folder); Refused, with `error` saying why ("is a FIFO,
// not a regular file", "is larger than 64 MiB"), for anything else.
ReadStatus ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& out, std::string& error);

// `root / relative` with every symlink resolved, when it stays inside the
// resolved `root`; else "" with `error` set ("leads outside the content
// folder through a symbolic link"). A path that does not exist yet resolves
// as far as it exists. `relative` must already be free of ".." and absolute
// parts (ContentDatabase::NormalizePath); this catches symlinks.
std::filesystem::path ResolveUnderRoot(const std::filesystem::path& root, const std::filesystem::path& relative,
                                       std::string& error);

// What a file type is called in messages ("a FIFO", "a character device").
std::string_view DescribeFileType(std::filesystem::file_type type) noexcept;

}  // namespace Engine::Files
