// Hashes.ini pack folders for the loader tests: pictures written by the program's own
// PNG writer, text files, and the loaded pack with its message.
#pragma once
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/image/png_write.h"
#include "temp_dir.h"
#include "texpacks/hashes_pack.h"

namespace texpack_test {

struct PackFree {
    void operator()(HashesPack* pack) const { texpack_free_hashes_pack(pack); }
};
using PackPtr = std::unique_ptr<HashesPack, PackFree>;

struct Loaded {
    PackPtr pack;
    std::string error;
};

inline Loaded load_pack(const std::string& root) {
    Loaded out;
    HashesPack* pack = nullptr;
    char error[256] = "untouched";
    const int ok = texpack_load_hashes_pack(root.c_str(), &pack, error, sizeof error);
    out.pack.reset(pack);
    if (!ok) out.error = error;
    return out;
}

struct HashesFolder {
    vt_test::TempDir dir;
    std::filesystem::path root = dir.path();

    // A 2 x 1 RGBA picture at `relative`, its folders made.
    void picture(const std::filesystem::path& relative) const {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        const uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 128};
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || !write_png(f, pixels, 2, 1, 4)) throw std::runtime_error("cannot write " + path.string());
        std::fclose(f);
    }

    void text(const std::filesystem::path& relative, const std::string& bytes) const {
        const auto path = root / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    void folder(const std::filesystem::path& relative) const { std::filesystem::create_directories(root / relative); }
};

// A Hashes.ini pack: its index and one numeric picture, named by `crc`.
inline void make_hashes_pack(const HashesFolder& folder, uint32_t crc = 0x1234ABCD) {
    char name[32];
    std::snprintf(name, sizeof name, "%08x-0.png", crc);
    folder.text("Hashes.ini", "");
    folder.picture(name);
}

}  // namespace texpack_test
