// SHA-256 (FIPS 180-4), streaming: the asset loader checks bundles with it
// while it copies them, so a half-copied or damaged file is never taken for
// a good one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace Engine {

class Sha256 {
public:
    Sha256() { Reset(); }
    void Reset() noexcept;
    void Update(const void* data, size_t size) noexcept;
    // Lower-case hex of the digest; the object is reset afterwards.
    [[nodiscard]] std::string FinishHex();

    [[nodiscard]] static std::string OfBytes(const void* data, size_t size);
    // Hex digest of a file, or "" when it cannot be read (sets `bytes` to its size when given).
    [[nodiscard]] static std::string OfFile(const std::filesystem::path& path, int64_t* bytes = nullptr);

private:
    void Block(const uint8_t* p) noexcept;
    std::array<uint32_t, 8> _h{};
    uint8_t _buffer[64]{};
    size_t _used = 0;
    uint64_t _length = 0;
};

}  // namespace Engine
