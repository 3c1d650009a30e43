// The manifest tests' fixture: manifest texts written to a private folder and read back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mods/packages/mod_package_manager.h"

namespace mod_manifest_test {

using namespace MorvelantV4;
namespace fs = std::filesystem;

// The text ends inside a [[target]] table, so a test puts package-level keys in front of it;
// appended keys would land in the target. The first "11" must stay the version number, since tests
// search for it.
inline const char* const kHead = R"(format_version = 11
id = "pkg"
version = "1.0.0"
name = "Package"
[[target]]
game_id = "SLUS-00001"
)";

class Manifest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("vt_manifest_" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(dir); }
    void TearDown() override { fs::remove_all(dir); }

    // The reader's message without the path prefix; "" when the manifest is accepted.
    std::string read(const std::string& text, ModPackage* out = nullptr) {
        const fs::path file = dir / "manifest.toml";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the reader opens the file.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        ModPackage p;
        std::string error;
        const bool ok = ModPackageManager::read_manifest(file, p, &error);
        // Copied even when the manifest is refused, replacing whatever an earlier read left there.
        if (out) *out = p;
        if (ok) return "";
        const std::string prefix = file.string() + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        return error.substr(prefix.size());
    }
};

inline std::string with_version(int v, const std::string& rest) {
    std::string head = kHead;
    head.replace(head.find("11"), 2, std::to_string(v));
    return head + rest;
}

// The text before rest ends inside feature g, so rest should open with its own table header.
inline std::string featured(const std::string& rest) {
    return std::string(kHead) + "[[feature]]\nid = \"f\"\nname = \"F\"\n[[feature]]\nid = \"g\"\nname = \"G\"\n" + rest;
}

inline std::string option(const std::string& feature, const std::string& id, const std::string& body) {
    return "[[option]]\nfeature = \"" + feature + "\"\nid = \"" + id + "\"\nlabel = \"" + id + " label\"\n" + body;
}

}  // namespace mod_manifest_test
