/*
 * Funnels info and error lines through one function, Emit, to the installed sink or else to
 * stderr. The sink pointer, error count and quiet switch are shared by the whole process, without
 * locking.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace Engine {

namespace {
LogSink* g_sink = nullptr;
int g_errors = 0;
bool g_quiet = false;
}  // namespace

static void Emit(LogLevel level, std::string_view line) {
    // Counted before the sink or stderr is chosen, so the total does not depend on where the line
    // goes.
    if (level == LogLevel::Error) ++g_errors;
    if (g_sink) {
        g_sink->Write(level, line);
        return;
    }
    if (g_quiet && level == LogLevel::Info) return;
    // A string_view need not end in a zero byte, so the length is passed as the precision.
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", static_cast<int>(line.size()), line.data());
}

void Log::Info(std::string_view line) { Emit(LogLevel::Info, line); }
void Log::Error(std::string_view line) { Emit(LogLevel::Error, line); }
void Log::Silent(std::string_view line) {
    if (KeepsSilentLines()) g_sink->Write(LogLevel::Info, line);
}
bool Log::KeepsSilentLines() noexcept { return g_sink && g_sink->KeepsSilentLines(); }
void Log::SetSink(LogSink* sink) { g_sink = sink; }
void Log::CountError() noexcept { ++g_errors; }
int Log::ErrorCount() noexcept { return g_errors; }
void Log::ResetErrorCount() noexcept { g_errors = 0; }
void Log::SetQuiet(bool quiet) noexcept { g_quiet = quiet; }

// Captures nest: each restores the sink it found, so they must be destroyed in reverse order of
// creation.
CapturedLog::CapturedLog() : _previous(g_sink) { g_sink = this; }
CapturedLog::~CapturedLog() { g_sink = _previous; }

void CapturedLog::Write(LogLevel level, std::string_view line) { _lines.push_back({level, std::string(line)}); }

int CapturedLog::Count(std::string_view needle) const {
    int n = 0;
    for (const auto& l : _lines)
        if (l.text.find(needle) != std::string::npos) ++n;
    return n;
}

int CapturedLog::Errors() const {
    int n = 0;
    for (const auto& l : _lines)
        if (l.level == LogLevel::Error) ++n;
    return n;
}

}  // namespace Engine
