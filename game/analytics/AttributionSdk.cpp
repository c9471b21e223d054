/*
 * Turns an environment variable into a checked key and keeps a single SDK instance tied to that
 * key. A caller first obtains a key from FromConfiguration, the only public way to create one, and
 * then passes it to GetInstance to connect.
 */
#include "game/analytics/AttributionSdk.h"

#include <cstdlib>
#include <memory>

#include "engine/core/Log.h"

namespace Corvalis::Scripts::Analytics {

namespace {
std::unique_ptr<AttributionSdk>& Instance() {
    static std::unique_ptr<AttributionSdk> instance;
    return instance;
}
}  // namespace

bool AttributionKey::IsWellFormed(const std::string& text) noexcept {
    // The length is tested first, so an empty text fails here and does not pass the loop
    // unchecked.
    if (text.size() != kLength) return false;
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

std::optional<AttributionKey> AttributionKey::FromConfiguration() {
    const char* configured = std::getenv(kEnvironmentVariable);
    // Unset and empty count alike as switched off and are logged as information; only a malformed
    // value is an error.
    if (!configured || !*configured) {
        Engine::Log::Info(std::string("Attribution is off: ") + kEnvironmentVariable + " is not set");
        return std::nullopt;
    }
    std::string value(configured);
    if (!IsWellFormed(value)) {
        // Describe it by its length only: a mistyped key is still a secret.
        Engine::Log::Error(std::string("Attribution is off: ") + kEnvironmentVariable + " is not " +
                           std::to_string(kLength) + " upper-case letters and digits (it holds " +
                           std::to_string(value.size()) + " characters)");
        return std::nullopt;
    }
    return AttributionKey(std::move(value));
}

AttributionSdk& AttributionSdk::GetInstance(const AttributionKey& key) {
    auto& instance = Instance();
    // The same key returns the existing instance with its count intact. A different key destroys
    // it, so references from earlier calls dangle and the count restarts at 0. Plain new is used
    // because make_unique cannot reach the private constructor.
    if (!instance || !(instance->_key == key)) instance.reset(new AttributionSdk(key));
    return *instance;
}

void AttributionSdk::Connect() { ++_connections; }

void AttributionSdk::Shutdown() { Instance().reset(); }

}  // namespace Corvalis::Scripts::Analytics
