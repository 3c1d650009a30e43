// Folders laid out for the earlier-copy and backup tests: a program folder, this copy's
// data folder and an earlier copy beside them, each in the test's own temporary folder.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>

#include "launcher/disc/supported_discs.h"
#include "temp_dir.h"

namespace migration_test {

namespace fs = std::filesystem;

inline const vantorque::launcher::SupportedDisc kDisc{"SLUS-09921", "Vantorque", 0, "", "game.toml"};

inline void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

struct Copies {
    vt_test::TempDir temp;
    fs::path root{temp.path()};
    fs::path program = root / "program";
    fs::path data = root / "data";
    fs::path earlier = root / "earlier";
    Copies() {
        fs::create_directories(program);
        fs::create_directories(data);
        fs::create_directories(earlier);
    }
};

// The folders of a copy the update framework installed: <app>/current.
struct InstalledFolders {
    vt_test::TempDir temp;
    fs::path root{temp.path()};
    fs::path app = root / "app";
    fs::path current = app / "current";
};

}  // namespace migration_test
