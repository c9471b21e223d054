/*
 * Hands argument lists straight to ParseOptions and checks what comes back, without starting the
 * game. The result carries both the options and an error text. An empty error means the list was
 * accepted, and the tests check that before they read optional values. A refused list is
 * recognised by a piece of its message, so the rest of the wording may change freely.
 */
#include <gtest/gtest.h>

#include "player/Options.h"

using Player::ParseOptions;

TEST(PlayerOptions, ParsesEveryFlag) {
    auto r = ParseOptions({"--headless", "--autoplay", "--seconds", "90.5", "--frames", "120", "--report", "-",
                           "--data-dir", "/tmp/x", "--scene", "G_Ice_Castle", "--screenshot", "a.png", "--at", "3",
                           "--seed", "42", "--dev", "--window", "1280x720", "--record", "run.replay"});
    // Stops the test on a parse error, because the optional values below are dereferenced and
    // would be empty.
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
    // Width and height differ, so a swapped pair would show.
    EXPECT_EQ(r.options.windowWidth, 1280);
    EXPECT_EQ(r.options.windowHeight, 720);
    EXPECT_EQ(r.options.recordFile, "run.replay");
    // Needs a parse of its own, since --replay refuses several of the flags above, --record among
    // them. It also shows that --screenshot is fine without --at, while the reverse is an error.
    const auto replay = ParseOptions({"--replay", "run.replay", "--headless", "--report", "-", "--screenshot", "a.png"});
    ASSERT_EQ(replay.error, "");
    EXPECT_EQ(replay.options.replayFile, "run.replay");
    EXPECT_EQ(ParseOptions({}).options.windowWidth, 720) << "portrait 720x1280 unless asked";
}

TEST(PlayerOptions, AutoplayTakesAStyleAndPlainAutoplayPlaysItAll) {
    EXPECT_EQ(ParseOptions({"--autoplay"}).options.autoplayStyle, Player::AutoplayStyle::Upgrade);
    // The first entry is spelled out as a pair to fix the element type; the bare braces after it
    // convert to that type.
    for (const auto& [text, style] : {std::pair{"idle", Player::AutoplayStyle::Idle}, {"tap", Player::AutoplayStyle::Tap},
                                      {"merge", Player::AutoplayStyle::Merge}, {"upgrade", Player::AutoplayStyle::Upgrade}}) {
        const auto r = ParseOptions({std::string("--autoplay=") + text});
        ASSERT_EQ(r.error, "") << text;
        EXPECT_TRUE(r.options.autoplay) << text;
        EXPECT_EQ(r.options.autoplayStyle, style) << text;
    }
    // An "=" with nothing after it is not the plain flag, and the styles are matched with their
    // case.
    for (const char* bad : {"--autoplay=", "--autoplay=fast", "--autoplay=Tap"})
        EXPECT_NE(ParseOptions({bad}).error.find("expects idle, tap, merge or upgrade"), std::string::npos) << bad;
}

TEST(PlayerOptions, RejectsUnknownFlagsAndBadValues) {
    struct Case {
        std::vector<std::string> args;
        const char* needle;
    };
    // The two large seeds are 2^32 and 2^64 + 1. Cut to 32 and 64 bits they would turn into 0 and
    // 1, so a parser that wraps around would accept them.
    const Case cases[] = {
        {{"--fly"}, "unknown option \"--fly\""},
        {{"--seconds"}, "needs a value"},
        {{"--seconds", "soon"}, "expects a number"},
        {{"--seconds", "-1"}, "expects a number"},
        {{"--frames", "1.5"}, "whole number"},
        {{"--seed", "-3"}, "whole number"},
        // The generators are 32-bit: a larger seed would play the same game as a smaller one.
        {{"--seed", "4294967296"}, "from 0 to 4294967295"},
        {{"--seed", "18446744073709551617"}, "from 0 to 4294967295"},
        {{"--at", "2"}, "--at needs --screenshot"},
        // An empty path would quietly mean the default: the real data directory, the built-in content.
        {{"--data-dir", ""}, "--data-dir needs a non-empty path"},
        {{"--report", ""}, "--report needs a non-empty path"},
        {{"--content", ""}, "--content needs a non-empty path"},
        {{"--screenshot", ""}, "--screenshot needs a non-empty path"},
        {{"--window", "720"}, "--window expects WIDTHxHEIGHT"},
        {{"--window", "720x"}, "--window expects WIDTHxHEIGHT"},
        {{"--window", "-720x1280"}, "--window expects WIDTHxHEIGHT"},
        {{"--window", "10x1280"}, "from 64 to 16384"},
        {{"--window", "720x99999"}, "from 64 to 16384"},
        {{"--scene", ""}, "--scene needs a scene name"},
        {{"--record", ""}, "--record needs a non-empty path"},
        {{"--replay", ""}, "--replay needs a non-empty path"},
        // A replay brings its own seed, scene, store, screen and length; its autoplayer's presses are recorded.
        {{"--replay", "r", "--autoplay"}, "it takes no --autoplay"},
        {{"--replay", "r", "--seed", "3"}, "it takes no --seed"},
        {{"--replay", "r", "--scene", "MainMenu"}, "it takes no --scene"},
        {{"--replay", "r", "--seconds", "5"}, "it takes no --seconds"},
        {{"--replay", "r", "--frames", "5"}, "it takes no --frames"},
        {{"--replay", "r", "--window", "720x1280"}, "it takes no --window"},
        {{"--replay", "r", "--record", "again"}, "it takes no --record"},
        {{"--replay", "r", "--data-dir", "/tmp/x"}, "it takes no --data-dir"},
    };
    // Every row has at least one argument, so args[0] exists. A list accepted by mistake has an
    // empty error, in which no needle is found, so it fails too.
    for (const auto& c : cases) {
        auto r = ParseOptions(c.args);
        EXPECT_NE(r.error.find(c.needle), std::string::npos) << c.args[0] << " gave: " << r.error;
    }
    // 2^32 - 1, the upper bound itself, is accepted; the table above refuses the next number.
    EXPECT_EQ(*ParseOptions({"--seed", "4294967295"}).options.seed, 4294967295u) << "the largest seed is good";
}
