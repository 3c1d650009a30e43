/*
 * Builds the disc image, sheet and table that the disc tests share, and reads back what a test
 * left on disk. The image bytes feed both the files and the table record, so size and digest agree
 * by construction.
 */
#include "disc_fixture.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "launcher/disc/disc_verify.h"

namespace fs = std::filesystem;

namespace disc_test {

// Sector s starts at 7 * s mod 256, so sector 37 starts with 3, and two sectors less than 256
// apart differ.
std::string image_bytes(uint32_t sectors) {
    std::string bytes(size_t{sectors} * 2352, '\0');
    for (uint32_t s = 0; s < sectors; ++s)
        for (uint32_t i = 0; i < 2352; ++i) bytes[size_t{s} * 2352 + i] = static_cast<char>((s * 7 + i) & 0xFF);
    return bytes;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string cue_for(const std::string& file) {
    return "FILE \"" + file + "\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n";
}

std::vector<vantorque::launcher::SupportedDisc> table_of(const std::string& image) {
    return {{"SLUS-09921", "Vantorque (USA)", image.size(), vantorque::launcher::sha256_hex(image), "game.toml"}};
}

std::string failure_of(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Sorted because directory order is unspecified; with the error code, a missing folder gives an
// empty list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A .cue name writes two files, so "a.cue" also creates or replaces "a.bin", and the sheet's path
// is returned.
fs::path Disc::put(const std::string& name) const {
    const fs::path path = root() / name;
    if (path.extension() == ".cue") {
        const std::string bin = path.stem().string() + ".bin";
        write_file(root() / bin, bytes);
        write_file(path, cue_for(bin));
    } else {
        write_file(path, bytes);
    }
    return path;
}

}  // namespace disc_test
