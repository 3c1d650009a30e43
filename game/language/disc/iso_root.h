// Files of a disc's ISO 9660 root directory and byte ranges of their user data. Pure
// reading: every operation answers false without a reason and the caller words it.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/language/disc/disc_image.h"

namespace vantorque {

struct DirEntry {
    uint32_t first_sector = 0;
    uint32_t sector_count = 0;  // ceil(size / 2048)
    uint32_t size = 0;
    uint64_t record_offset = 0;  // of the file's record inside RootDirectory::records
};

struct RootDirectory {
    uint32_t root_sector = 0;
    std::vector<uint8_t> descriptor;  // the 2048 user bytes of sector 16
    std::vector<uint8_t> records;     // the root's bytes in whole sectors
    std::map<std::string, DirEntry> files;  // upper-cased, without the ";1" version
};

// The first `length` user bytes of the sectors from `first` on. On a failed read `out`
// keeps what was read before it.
bool read_disc_bytes(DiscImage& image, uint32_t first, uint64_t length, std::vector<uint8_t>& out);

// True when the disc has a readable root directory that lists WAD.IN. A record that runs
// past the directory or a file that runs past the disc refuses the whole directory.
bool read_root_directory(DiscImage& image, RootDirectory& out);

}  // namespace vantorque
