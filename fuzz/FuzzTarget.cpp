// One libFuzzer target; FUZZ_CORPUS names its entry ("content", "settings", ...).
#include "fuzz/FuzzEntries.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Fuzzing::Entry entry = [] {
        Fuzzing::Entry e = Fuzzing::FindEntry(FUZZ_CORPUS);
        if (!e) std::abort();
        return e;
    }();
    entry(data, size);
    return 0;
}
