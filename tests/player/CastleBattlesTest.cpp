// The ice, main and stone castle battles, played headless by the autoplayer through
// the real executable: each loads (the ice and stone castles after their scenery bundles
// are in the cache), both sides fight, and nothing is logged as an error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/wait.h>

#include "Harness.h"

namespace {

std::string Exe() {
    const char* e = std::getenv("BRIGHTKEEP_EXE");
    return e ? e : BRIGHTKEEP_EXE_PATH;
}

struct Battle {
    const char* scene;
    const char* bundle;  // downloaded into the cache first; nullptr for a local scene
};

TEST(CastleBattles, EachPlaysAShortAutoplayedBattleWithoutErrors) {
    for (const Battle& b : {Battle{"G_Ice_Castle", "ice_castle"}, Battle{"G_Main_Castle", nullptr},
                            Battle{"G_Stone_Castle", "stone_castle"}}) {
        SCOPED_TRACE(b.scene);
        Testing::TempDir dir;
        const auto report = dir.path() / "report.json";
        const std::string cmd = Exe() + " --headless --autoplay --seconds 40 --seed 4 --scene " + b.scene + " --data-dir " +
                                dir.str() + " --report " + report.string() + " 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_TRUE(p);
        std::string out;
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        const int status = pclose(p);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;

        std::ifstream in(report);
        std::stringstream text;
        text << in.rdbuf();
        const nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
        ASSERT_TRUE(j.is_object()) << out;
        EXPECT_EQ(j["scenes"], nlohmann::json::array({"Boot", "GlobalManagers", b.scene}));
        EXPECT_EQ(j["errorsLogged"], 0) << out;
        EXPECT_GT(j["spawned"]["player"]["tap"].get<int>(), 10);
        EXPECT_GT(j["spawned"]["opponent"].get<int>(), 0);
        EXPECT_GE(j["wavesWon"].get<int>(), 1) << "the paths round the scenery let the fighters meet";

        bool cached = b.bundle == nullptr;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir.path()))
            if (b.bundle && f.path().filename().string().rfind(b.bundle, 0) == 0) cached = true;
        EXPECT_TRUE(cached) << "its scenery bundle was downloaded before it loaded";
    }
}

}  // namespace
