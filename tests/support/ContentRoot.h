// A temporary content root named "content", for tests that write their own
// templates, data assets and scenes.
#pragma once

#include <filesystem>
#include <string>

#include "Files.h"
#include "Harness.h"

namespace Testing {

class ContentRoot {
public:
    ContentRoot() { std::filesystem::create_directories(root); }
    // Writes `text` to `rel` under the root ("templates/arrow.json"), making its folders.
    void Write(const std::string& rel, const std::string& text) const {
        std::filesystem::create_directories((root / rel).parent_path());
        WriteFile(root / rel, text);
    }

    TempDir dir;
    const std::filesystem::path root = dir.path() / "content";
};

}  // namespace Testing
