// Log channels: colour-tagged diagnostics that only speak in the editor.
//
// Every diagnostic of the game goes through one of thirteen channels. A
// channel prefixes its message with a rich-text header (a yellow symbol and
// the channel's name in bold, in the channel's colour) and writes one line to
// the engine log at information level; Error and Warning are only marked by
// their header, they do not write at error level.
//
// The channels are silent unless this is a development build running in the
// desktop editor (our --dev flag or a Debug build, see engine/core/Platform.h).
// All formatting happens behind that test, so shipped builds pay only for it;
// a test's log capture still receives the silent lines, so tests read the
// same diagnostics in every build.
// Silence decides what is printed, not what is counted: every line of the
// Error channel counts in the engine log's error count (the report's
// errorsLogged), spoken or not, so a headless run sees broken content.
// One text builder is reused for every line: main thread only, no locking.
//
// The header names (and their spelling) are part of the log's format that
// tools grep for; keep them as they are.
#pragma once

#include <string_view>

namespace Corvalis::Scripts::Utils {

class DebugX {
public:
    static constexpr const char* EventManagerDebugerHeader =
        "<color=yellow>#</color><color=#9a52ff><b>Event: </b></color>";
    static constexpr const char* RunOnStartDebugerHeader =
        "<color=yellow>\u263A</color><color=#52ff9d><b>RunOnStart: </b></color>";
    static constexpr const char* StatDataDebugerHeader =
        "<color=yellow>\u270E</color><color=#ffda73><b>StatData: </b></color>";
    static constexpr const char* ManagerDebugerHeader =
        "<color=yellow>\u2655</color><color=#73b4ff><b>Manager: </b></color>";
    static constexpr const char* AudioDebugerHeader =
        "<color=yellow>\u266A</color><color=#e1ff73><b>Audio: </b></color>";
    static constexpr const char* UIDebugerHeader =
        "<color=yellow>\u2605</color><color=#ff73ef><b>UI: </b></color>";
    static constexpr const char* TrackDebugerHeader =
        "<color=yellow>\u261B</color><color=#ffff78><b>Track: </b></color>";
    static constexpr const char* LoadingDebugerHeader =
        "<color=yellow>\u231B</color><color=#ff7878><b>SceneLoading: </b></color>";
    static constexpr const char* LoadedDebugerHeader =
        "<color=yellow>\u2611</color><color=#78fff6><b>SceneLoaded: </b></color>";
    static constexpr const char* UnloadedDebugerHeader =
        "<color=yellow>\u2611</color><color=#ffffff><b>SceneUnloaded: </b></color>";
    static constexpr const char* ErrorDebugerHeader =
        "<color=yellow>\u2612</color><color=#ff0000><b>Error: </b></color>";
    static constexpr const char* WarrnigDebugerHeader =
        "<color=yellow>\u203C\uFE0F</color><color=#ff0000><b>Warnning: </b></color>";
    static constexpr const char* SuccessDebugerHeader =
        "<color=yellow>\u2611</color><color=#11ff00><b>Success: </b></color>";

    static void Event(std::string_view message) { Log(EventManagerDebugerHeader, message); }
    static void OnStart(std::string_view message) { Log(RunOnStartDebugerHeader, message); }
    static void Data(std::string_view message) { Log(StatDataDebugerHeader, message); }
    static void Manager(std::string_view message) { Log(ManagerDebugerHeader, message); }
    static void Audio(std::string_view message) { Log(AudioDebugerHeader, message); }
    static void UI(std::string_view message) { Log(UIDebugerHeader, message); }
    static void Track(std::string_view message) { Log(TrackDebugerHeader, message); }
    static void SceneLoading(std::string_view message) { Log(LoadingDebugerHeader, message); }
    static void SceneLoaded(std::string_view message) { Log(LoadedDebugerHeader, message); }
    static void SceneUnloaded(std::string_view message) { Log(UnloadedDebugerHeader, message); }
    static void Error(std::string_view message) { Log(ErrorDebugerHeader, message); }
    static void Warning(std::string_view message) { Log(WarrnigDebugerHeader, message); }
    static void Success(std::string_view message) { Log(SuccessDebugerHeader, message); }

    // Writes `messageType` then `message` as one line, when the channels speak;
    // an Error line counts as an error either way.
    static void Log(std::string_view messageType, std::string_view message);

    // Whether the channels write anything in this build and on this platform;
    // callers that build costly messages may test it first.
    [[nodiscard]] static bool Speaks() noexcept;
    // Whether a line would reach anyone: spoken, or kept by a test's capture.
    // Guards the building of a costly message.
    [[nodiscard]] static bool Heard() noexcept;
};

}  // namespace Corvalis::Scripts::Utils
