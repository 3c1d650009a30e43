// Program and data folders laid out for the game start's tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "temp_dir.h"

namespace start_test {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A whole installation: the game's package, the game program (a copy of `program` when
// given), game.toml and a BIOS of `bios_bytes`.
struct Layout {
    vt_test::TempDir dir;
    std::filesystem::path root() const { return dir.path(); }
    std::filesystem::path program() const { return root() / "program"; }
    std::filesystem::path data() const { return root() / "data"; }

    explicit Layout(const std::filesystem::path& game_program = {}, uintmax_t bios_bytes = 524288) {
        write_file(program() / "mods/bundled/vantorque.game/1.0.0/manifest.toml", "[package]\n");
        if (game_program.empty())
            write_file(program() / "VantorqueNative", "#!/bin/sh\n");
        else
            std::filesystem::copy_file(game_program, program() / "VantorqueNative");
        write_file(program() / "game.toml", "[game]\n");
        write_file(program() / "bios/openbios.bin", std::string(bios_bytes, '\0'));
        std::filesystem::create_directories(data());
    }
};

}  // namespace start_test
