// A pack folder for the config.yaml tests: a replacements folder holding a.png and
// sub/B.PNG, and the pack's config.yaml written from a test's text.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_dir.h"
#include "texpacks/config_yaml.h"
#include "texpacks/tree_pack.h"

namespace texpack_test {

struct PackFolder {
    vt_test::TempDir dir;
    std::filesystem::path replacements = std::filesystem::path(dir.path()) / "replacements";

    PackFolder() {
        std::filesystem::create_directories(replacements / "sub");
        std::filesystem::create_directories(replacements / "dir.png");
        std::ofstream(replacements / "a.png") << "picture";
        std::ofstream(replacements / "sub" / "B.PNG") << "picture";
    }

    std::filesystem::path config() const { return std::filesystem::path(dir.path()) / "config.yaml"; }

    // Writes `yaml` as the pack's config.yaml and reads it into `pack`.
    void read(ReplacementTreePack& pack, const std::string& yaml) const {
        pack.replacement_dir = replacements;
        std::ofstream(config(), std::ios::binary | std::ios::trunc) << yaml;
        texpack_parse_config_yaml(pack, config());
    }
};

}  // namespace texpack_test
