// Log channels: exact headers, one line at information level, silence
// outside the editor's development build, and Error lines counted either way.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Platform.h"
#include "game/foundations/DebugX.h"
#include "support/Harness.h"

using Corvalis::Scripts::Utils::DebugX;

namespace {

struct Channel {
    // A plain function pointer, which lets one loop run the same checks over each channel.
    void (*write)(std::string_view);
    const char* header;  // written out here byte for byte, apart from the code
};

// Row order matters: the test below takes the Warning header from index 11, so a row inserted
// before it shifts that lookup.
const Channel kChannels[] = {
    {DebugX::Event, "<color=yellow>#</color><color=#9a52ff><b>Event: </b></color>"},
    {DebugX::OnStart, "<color=yellow>☺</color><color=#52ff9d><b>RunOnStart: </b></color>"},
    {DebugX::Data, "<color=yellow>✎</color><color=#ffda73><b>StatData: </b></color>"},
    {DebugX::Manager, "<color=yellow>♕</color><color=#73b4ff><b>Manager: </b></color>"},
    {DebugX::Audio, "<color=yellow>♪</color><color=#e1ff73><b>Audio: </b></color>"},
    {DebugX::UI, "<color=yellow>★</color><color=#ff73ef><b>UI: </b></color>"},
    {DebugX::Track, "<color=yellow>☛</color><color=#ffff78><b>Track: </b></color>"},
    {DebugX::SceneLoading, "<color=yellow>⌛</color><color=#ff7878><b>SceneLoading: </b></color>"},
    {DebugX::SceneLoaded, "<color=yellow>☑</color><color=#78fff6><b>SceneLoaded: </b></color>"},
    {DebugX::SceneUnloaded, "<color=yellow>☑</color><color=#ffffff><b>SceneUnloaded: </b></color>"},
    {DebugX::Error, "<color=yellow>☒</color><color=#ff0000><b>Error: </b></color>"},
    {DebugX::Warning, "<color=yellow>\xE2\x80\xBC\xEF\xB8\x8F</color><color=#ff0000><b>Warnning: </b></color>"},
    {DebugX::Success, "<color=yellow>☑</color><color=#11ff00><b>Success: </b></color>"},
};

class LogChannels : public ::testing::Test {
protected:
    void TearDown() override { Engine::Platform::SetDevelopmentBuild(_wasDev); }
    const bool _wasDev = Engine::Platform::IsDevelopmentBuild();
    Testing::Harness h;
};

TEST_F(LogChannels, EachChannelWritesItsHeaderAndTheMessageAsOneInformationLine) {
    Engine::Platform::SetDevelopmentBuild(true);
    for (const Channel& c : kChannels) {
        // Emptied in each round, so the line count and index 0 below refer to the current channel
        // alone.
        h.log.Clear();
        c.write("gold 25");
        ASSERT_EQ(h.log.Lines().size(), 1u) << c.header;
        EXPECT_EQ(h.log.Lines()[0].text, std::string(c.header) + "gold 25");
        EXPECT_EQ(h.log.Lines()[0].level, Engine::LogLevel::Info) << "even Error and Warning";
    }
    // Wrapping one side in std::string compares the characters rather than two addresses.
    EXPECT_EQ(std::string(DebugX::WarrnigDebugerHeader), kChannels[11].header);
    // Clearing the capture between rounds does not reset this counter, so it still holds the one
    // Error line from the loop.
    EXPECT_EQ(Engine::Log::ErrorCount(), 1) << "the Error channel's line counts, though written at information level";
}

// A sink as stderr or a file is: it wants only the lines that are spoken.
struct SpokenLines : Engine::LogSink {
    int lines = 0;
    void Write(Engine::LogLevel, std::string_view) override { ++lines; }
};

TEST_F(LogChannels, OutsideTheEditorsDevelopmentBuildEveryChannelIsSilent) {
    Engine::Platform::SetDevelopmentBuild(false);
    ASSERT_NE(static_cast<int>(Engine::Platform::RuntimePlatform()), 7);
    SpokenLines spoken;
    // The sink is a local object installed by address, so it has to be replaced before the test
    // ends.
    Engine::Log::SetSink(&spoken);
    for (const Channel& c : kChannels) c.write("anything");
    DebugX::Log("custom: ", "anything");
    DebugX::Log(DebugX::ErrorDebugerHeader, "anything");
    // Must be asked while this sink is installed; the harness's capture does receive silent lines,
    // as the check further down shows.
    EXPECT_FALSE(DebugX::Heard()) << "no sink keeps silent lines: nothing is formatted";
    Engine::Log::SetSink(&h.log);
    EXPECT_EQ(spoken.lines, 0);
    // Speaking depends on the build and not on the sink, so it stays false with the capture back
    // in place.
    EXPECT_FALSE(DebugX::Speaks());
    DebugX::Manager("kept");
    ASSERT_EQ(h.log.Lines().size(), 1u) << "a test's capture still receives the silent line";
    EXPECT_EQ(h.log.Lines()[0].text, std::string(DebugX::ManagerDebugerHeader) + "kept");
    // One comes from the Error channel in the loop and one from Log called with the Error header,
    // so the header decides what counts. The custom and Manager lines add nothing.
    EXPECT_EQ(Engine::Log::ErrorCount(), 2) << "silence decides what is printed, not what is counted";
}

}  // namespace
