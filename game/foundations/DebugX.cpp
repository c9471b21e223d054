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

bool DebugX::Heard() noexcept { return Speaks() || Engine::Log::KeepsSilentLines(); }

void DebugX::Log(std::string_view messageType, std::string_view message) {
    if (messageType == ErrorDebugerHeader) Engine::Log::CountError();
    if (!Heard()) return;
    const bool speaks = Speaks();
    std::string& sb = Builder();
    sb.clear();
    sb.append(messageType);
    sb.append(message);
    if (speaks)
        Engine::Log::Info(sb);
    else
        Engine::Log::Silent(sb);
}

}  // namespace Corvalis::Scripts::Utils
