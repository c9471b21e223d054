// Reading files from outside: only regular files, within a size, inside a
// root; JSON nested no deeper than the limit.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "Harness.h"
#include "engine/core/Files.h"
#include "engine/core/JsonText.h"

using namespace Engine;
namespace fs = std::filesystem;

TEST(Files, OnlyRegularFilesWithinTheLimitAreRead) {
    Testing::TempDir dir;
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(dir.path() / "small.txt") << "hello";
    std::ofstream(dir.path() / "big.txt") << std::string(2000, 'x');
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "folder");
    // A link to an endless device. The expected message names a character device, so the kind is
    // judged by what the link points to, not by the link.
    fs::create_symlink("/dev/zero", dir.path() / "zero");

    struct Case {
        const char* name;
        Files::ReadStatus status;
        const char* says;
    } cases[] = {{"small.txt", Files::ReadStatus::Ok, ""},
                 {"missing.txt", Files::ReadStatus::NotFound, ""},
                 {"missing/deeper.txt", Files::ReadStatus::NotFound, ""},
                 {"big.txt", Files::ReadStatus::Refused, "is larger than"},
                 {"pipe", Files::ReadStatus::Refused, "is a FIFO"},  // with no writer: must not block
                 {"folder", Files::ReadStatus::Refused, "is a directory"},
                 {"zero", Files::ReadStatus::Refused, "is a character device"}};
    for (const Case& c : cases) {
        // Fresh strings for each case, so a message left by an earlier one cannot satisfy the
        // check.
        std::string text, error;
        EXPECT_EQ(Files::ReadRegularFile(dir.path() / c.name, 1000, text, error), c.status) << c.name;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
        if (c.status == Files::ReadStatus::Ok) {
            EXPECT_EQ(text, "hello");
        }
    }
}

TEST(Files, PathsResolveInsideTheRootOrAreRefused) {
    Testing::TempDir dir;
    // The sibling's path begins with the root's path as text, so a plain string prefix test would
    // wrongly take it as inside.
    const fs::path root = dir.path() / "content", sibling = dir.path() / "content2";
    fs::create_directories(root / "fonts");
    fs::create_directories(sibling);
    std::ofstream(root / "fonts/a.ttf") << "a";
    std::ofstream(sibling / "b.ttf") << "b";
    fs::create_symlink(root / "fonts/a.ttf", root / "fonts/alias.ttf");
    fs::create_symlink(sibling / "b.ttf", root / "fonts/out.ttf");
    fs::create_symlink(sibling, root / "linked");

    std::string error;
    EXPECT_EQ(Files::ResolveUnderRoot(root, "fonts/a.ttf", error), fs::canonical(root / "fonts/a.ttf"));
    // The result is the link's target, not the path asked for; a link is fine as long as it ends
    // inside the root.
    EXPECT_EQ(Files::ResolveUnderRoot(root, "fonts/alias.ttf", error), fs::canonical(root / "fonts/a.ttf"));
    // The file does not exist yet, so only its folder is made canonical and the name is appended;
    // fs::canonical fails on a missing path.
    EXPECT_EQ(Files::ResolveUnderRoot(root, "fonts/new.ttf", error), fs::canonical(root / "fonts") / "new.ttf");
    // A linked file, a file behind a linked folder, and a missing file behind that folder: the
    // last must be refused for where its folder leads, though there is no file to resolve.
    for (const char* out : {"fonts/out.ttf", "linked/b.ttf", "linked/none.ttf"}) {
        error.clear();
        EXPECT_TRUE(Files::ResolveUnderRoot(root, out, error).empty()) << out;  // "content2" is not inside "content"
        EXPECT_NE(error.find("leads outside the folder"), std::string::npos) << out << ": " << error;
    }
}

TEST(JsonText, NestingIsLimitedWherePlainBracketsCountAndOthersDoNot) {
    // A depth of 3 gives [[[]]].
    const auto nested = [](int depth) { return std::string(size_t(depth), '[') + std::string(size_t(depth), ']'); };
    nlohmann::json j;
    std::string error;
    EXPECT_TRUE(ParseJsonText(nested(kMaxJsonNesting), j, error)) << error;
    EXPECT_FALSE(ParseJsonText(nested(kMaxJsonNesting + 1), j, error));
    // The limit itself is allowed. 256 brackets fill columns 1 to 256, and the error points at the
    // first one beyond.
    EXPECT_EQ(error, "JSON nested deeper than 256 levels at line 1, column 257");
    // Brackets in strings and comments are text.
    const std::string inString = "[\"" + std::string(1000, '[') + "\\\"\"]";
    // The text ends in an escaped quote and then the real one, so a scan for brackets has to
    // honour escapes to know where the string stops. The true depth is 1.
    EXPECT_TRUE(ParseJsonText(inString, j, error)) << error;
    EXPECT_TRUE(ParseJsonText("// " + std::string(1000, '{') + "\n/* " + std::string(1000, '[') + " */ [1]", j, error, true))
        << error;
    // A number too large for a double is an error, not an exception.
    EXPECT_FALSE(ParseJsonText("[1e999]", j, error));
    // The largest double is about 1.8e308, so 1e999 does not fit.
    EXPECT_NE(error.find("number overflow"), std::string::npos) << error;
    EXPECT_FALSE(ParseJsonText("{\"a\": }", j, error));
    // rfind from position 0 tests for a prefix, leaving the rest of the message free. The stray }
    // is the seventh character of the input.
    EXPECT_EQ(error.rfind("malformed JSON at line 1, column 7", 0), 0u) << error;
}
