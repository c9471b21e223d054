// What a run prints on its own: nothing in a player's build, the engine's and
// the game's notes in a development build. Played in-process so the build kind
// can be chosen whatever this test program was compiled as; both output
// streams are caught at their descriptors, where the player would see them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "Files.h"
#include "PlayedReport.h"
#include "engine/core/Platform.h"

namespace {

// Everything written to stdout and stderr while `run` runs.
template <class Run>
std::string Printed(Run run) {
    Testing::TempDir dir;
    const std::string file = (dir.path() / "out.txt").string();
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1), savedErr = dup(2);
    FILE* sink = std::fopen(file.c_str(), "w");
    dup2(fileno(sink), 1);
    dup2(fileno(sink), 2);
    run();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    std::fclose(sink);
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(QuietRun, ABattleWithADownloadPrintsNothingUnlessItIsADevelopmentBuild) {
    const bool wasDev = Engine::Platform::IsDevelopmentBuild();
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev ? "development build" : "player's build");
        Engine::Platform::SetDevelopmentBuild(dev);
        Player::Options options;
        options.headless = true;
        options.autoplay = true;
        options.seconds = 20;
        options.seed = 3;
        options.scene = "G_Stone_Castle";  // downloads its bundle first: the fill bar reports every frame
        nlohmann::json report;
        const std::string out = Printed([&] { report = Testing::PlayedReport(options, {}); });
        ASSERT_TRUE(report.is_object());
        EXPECT_EQ(report["errorsLogged"], 0);
        EXPECT_EQ(report["scenes"].back(), "G_Stone_Castle");
        if (dev) {
            EXPECT_NE(out.find("Downloaded dependencies"), std::string::npos) << "the channels speak";
        } else {
            EXPECT_EQ(out, "") << "a player's run prints what nobody asked for";
        }
    }
    Engine::Platform::SetDevelopmentBuild(wasDev);
}

}  // namespace
