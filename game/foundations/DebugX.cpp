#include "game/foundations/DebugX.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"

namespace Corvalis::Scripts::Utils {

namespace {
// The desktop editor on Windows in the platform numbering the channels test against.
constexpr int kEditorPlatform = 7;

// The one text builder every channel writes through; grows to the longest
// line once and is reused from then on.
std::string& Builder() {
    static std::string builder = [] {
        std::string s;
        s.reserve(256);
        return s;
    }();
    return builder;
}
}  // namespace

bool DebugX::Speaks() noexcept {
    return Engine::Platform::IsDevelopmentBuild() &&
           static_cast<int>(Engine::Platform::RuntimePlatform()) == kEditorPlatform;
}

void DebugX::Log(std::string_view messageType, std::string_view message) {
    if (messageType == ErrorDebugerHeader) Engine::Log::CountError();
    if (!Speaks()) return;
    std::string& sb = Builder();
    sb.clear();
    sb.append(messageType);
    sb.append(message);
    Engine::Log::Info(sb);
}

}  // namespace Corvalis::Scripts::Utils
