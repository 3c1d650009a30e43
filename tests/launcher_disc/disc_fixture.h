// The disc of the launcher's disc tests: 300 raw sectors of ours in a folder of the
// test's own, with a table whose one record is that image.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "launcher/disc/disc_verify.h"
#include "launcher/disc/supported_discs.h"
#include "temp_dir.h"

namespace disc_test {

inline constexpr uint32_t kSectors = 300;

// kSectors sectors, each numbered in its bytes so that a swapped sector shows.
std::string image_bytes(uint32_t sectors = kSectors);
using vantorque::launcher::sha256_hex;
std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& bytes);
// The one-track sheet for a file name.
std::string cue_for(const std::string& file);

// The table of the tests: the 300-sector image as serial SLUS-09921.
std::vector<vantorque::launcher::SupportedDisc> table_of(const std::string& image);

// The text of what the step threw; empty when it went through.
std::string failure_of(const std::function<void()>& step);

// What a test sees of a folder: its entry names.
std::vector<std::string> names_in(const std::filesystem::path& folder);

struct Disc {
    vt_test::TempDir dir;
    std::filesystem::path root() const { return dir.path(); }
    std::string bytes = image_bytes();
    std::vector<vantorque::launcher::SupportedDisc> table = table_of(bytes);
    // root/name holding the image (and its sheet, for a .cue name).
    std::filesystem::path put(const std::string& name) const;
};

}  // namespace disc_test
