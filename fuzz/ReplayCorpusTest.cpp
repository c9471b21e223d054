// Every input kept in fuzz/corpus/<target>/ runs through its target's entry
// in the normal (sanitizer) test build, so a crash the fuzzer once found and
// we fixed stays fixed without clang.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace fs = std::filesystem;

namespace {

class ReplayCorpus : public ::testing::TestWithParam<const char*> {};

TEST_P(ReplayCorpus, EveryKeptInputRunsThroughItsLoaderWithoutFault) {
    const fs::path dir = fs::path(BRIGHTKEEP_FUZZ_CORPUS) / GetParam();
    const Fuzzing::Entry entry = Fuzzing::FindEntry(GetParam());
    ASSERT_NE(entry, nullptr);
    std::vector<fs::path> inputs;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << dir << " holds no inputs";
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        std::ifstream in(input, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        entry(bytes.data(), bytes.size());  // a fault here ends the test program under the sanitizers
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReplayCorpus, ::testing::Values("content", "settings", "journal", "catalogue", "animation", "font", "recording"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
