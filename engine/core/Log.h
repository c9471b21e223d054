// The engine log: information and error lines to a replaceable sink.
//
// The default sink writes to stderr. Tests install a capture; the player can
// add a file. Logging never throws. Every error is counted for the report,
// whether or not a line was printed for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Error };

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
    // Whether the sink also wants the lines of channels that are silent in
    // this build (a test's capture does; stderr and files do not).
    [[nodiscard]] virtual bool KeepsSilentLines() const noexcept { return false; }
};

class Log {
public:
    static void Info(std::string_view line);
    static void Error(std::string_view line);

    // Replaces the sink; nullptr restores stderr. The sink is not owned.
    static void SetSink(LogSink* sink);
    // Counts an error that was not written at error level: a log channel that
    // is silent, or that marks its errors only by a header, still counts them.
    static void CountError() noexcept;
    [[nodiscard]] static int ErrorCount() noexcept;
    static void ResetErrorCount() noexcept;
    // A line of a channel that is silent in this build: it reaches only a sink
    // that keeps such lines, so a test reads the same lines in every build.
    static void Silent(std::string_view line);
    [[nodiscard]] static bool KeepsSilentLines() noexcept;
    // Silences the stderr sink (headless runs that only want the report).
    static void SetQuiet(bool quiet) noexcept;
};

// Keeps every line in memory; for tests.
class CapturedLog : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    CapturedLog();
    ~CapturedLog() override;
    void Write(LogLevel level, std::string_view line) override;
    [[nodiscard]] bool KeepsSilentLines() const noexcept override { return true; }

    [[nodiscard]] const std::vector<Line>& Lines() const noexcept { return _lines; }
    // Lines that contain `needle`.
    [[nodiscard]] int Count(std::string_view needle) const;
    [[nodiscard]] bool Contains(std::string_view needle) const { return Count(needle) > 0; }
    [[nodiscard]] int Errors() const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    LogSink* _previous = nullptr;
};

}  // namespace Engine
