#include <gtest/gtest.h>

#include "player/Options.h"

using Player::ParseOptions;

TEST(PlayerOptions, ParsesEveryFlag) {
    auto r = ParseOptions({"--headless", "--autoplay", "--seconds", "90.5", "--frames", "120", "--report", "-",
                           "--data-dir", "/tmp/x", "--scene", "G_Ice_Castle", "--screenshot", "a.png", "--at", "3",
                           "--seed", "42", "--dev"});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.options.headless && r.options.autoplay && r.options.dev);
    EXPECT_DOUBLE_EQ(*r.options.seconds, 90.5);
    EXPECT_EQ(*r.options.frames, 120);
    EXPECT_EQ(r.options.reportFile, "-");
    EXPECT_EQ(r.options.dataDir, "/tmp/x");
    EXPECT_EQ(r.options.scene, "G_Ice_Castle");
    EXPECT_EQ(r.options.screenshotFile, "a.png");
    EXPECT_DOUBLE_EQ(*r.options.screenshotAt, 3);
    EXPECT_EQ(*r.options.seed, 42u);
}

TEST(PlayerOptions, RejectsUnknownFlagsAndBadValues) {
    struct Case {
        std::vector<std::string> args;
        const char* needle;
    };
    const Case cases[] = {
        {{"--fly"}, "unknown option \"--fly\""},
        {{"--seconds"}, "needs a value"},
        {{"--seconds", "soon"}, "expects a number"},
        {{"--seconds", "-1"}, "expects a number"},
        {{"--frames", "1.5"}, "whole number"},
        {{"--seed", "-3"}, "whole number"},
        {{"--at", "2"}, "--at needs --screenshot"},
    };
    for (const auto& c : cases) {
        auto r = ParseOptions(c.args);
        EXPECT_NE(r.error.find(c.needle), std::string::npos) << c.args[0] << " gave: " << r.error;
    }
}
