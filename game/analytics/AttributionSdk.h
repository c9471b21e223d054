// AttributionSdk: our install-attribution layer, and its API key.
//
// The key is configuration, never code: it comes from the environment
// variable BRIGHTKEEP_ATTRIBUTION_KEY (32 upper-case letters and digits).
// It is a secret: it is held only in an AttributionKey, which has no way to
// be printed, logged, shown or stored, and no message ever quotes it (a
// malformed key is described by its length alone). Without a valid key the
// layer stays off and the game plays on.
//
// GetInstance(key) hands out the one instance for that key; Connect records
// a connection (counted, for tests and tools). Main thread only.
#pragma once

#include <optional>
#include <string>

namespace Corvalis::Scripts::Analytics {

class AttributionKey {
public:
    static constexpr const char* kEnvironmentVariable = "BRIGHTKEEP_ATTRIBUTION_KEY";
    static constexpr size_t kLength = 32;

    // The configured key; none (reported) when it is absent or malformed.
    [[nodiscard]] static std::optional<AttributionKey> FromConfiguration();
    // Whether `text` has the key's form, without saying anything of it.
    [[nodiscard]] static bool IsWellFormed(const std::string& text) noexcept;

    friend bool operator==(const AttributionKey& a, const AttributionKey& b) noexcept { return a._value == b._value; }

private:
    explicit AttributionKey(std::string value) : _value(std::move(value)) {}
    friend class AttributionSdk;
    std::string _value;  // never leaves this class
};

class AttributionSdk {
public:
    // The instance for `key` (made at the first call).
    static AttributionSdk& GetInstance(const AttributionKey& key);
    void Connect();
    [[nodiscard]] int Connections() const noexcept { return _connections; }
    static void Shutdown();  // forgets the instance (tests)

private:
    explicit AttributionSdk(AttributionKey key) : _key(std::move(key)) {}
    AttributionKey _key;
    int _connections = 0;
};

}  // namespace Corvalis::Scripts::Analytics
