// Fuzz entry of the card image files: any bytes as card1.mcd. A file shorter than an
// image leaves the slot empty; a longer one is the image and a kept trailer. A sector
// written is in the file after its write-back, next to the trailer as it was read; a
// trailer too long to keep refuses the write-back and leaves the file as it was. The
// test program drives it over its seeds; a fuzzing build links this file alone with the
// devices library.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "../fuzz/fuzz_folder.h"
#include "devices/sio/memcard.h"

namespace {

std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

bool fuzz_memcard_image(const uint8_t* data, size_t size) {
    const auto path = fuzz_support::write_input("card1.mcd", data, size);
    const memcard_paths paths{path.c_str(), 1, nullptr, 0};
    memcard_load(nullptr, &paths);
    uint8_t sector[MEMCARD_SECTOR_SIZE];
    if (size < MEMCARD_SIZE)
        return !memcard_present(0) && memcard_read_sector(0, 0, sector) == -1 && file_bytes(path).size() == size;
    if (!memcard_present(0) || memcard_read_sector(0, MEMCARD_SECTORS, sector) != -1) return false;
    for (uint32_t s = 0; s < MEMCARD_SECTORS; ++s)
        if (memcard_read_sector(0, s, sector) != 0 || std::memcmp(sector, data + s * MEMCARD_SECTOR_SIZE, sizeof sector))
            return false;

    // The sector the first two bytes name, written inverted.
    const uint32_t at = (uint32_t(data[0]) | uint32_t(data[1]) << 8) % MEMCARD_SECTORS;
    std::vector<uint8_t> expected(data, data + size);
    for (uint32_t i = 0; i < MEMCARD_SECTOR_SIZE; ++i) sector[i] = uint8_t(~data[at * MEMCARD_SECTOR_SIZE + i]);
    std::memcpy(expected.data() + at * MEMCARD_SECTOR_SIZE, sector, sizeof sector);
    if (memcard_write_sector(0, at, sector) != 0) return false;
    memcard_write_back(0);
    const bool kept = size - MEMCARD_SIZE <= MEMCARD_TRAILER_MAX;
    if (memcard_write_result(0) != (kept ? MEMCARD_WRITTEN : MEMCARD_REFUSED)) return false;
    return file_bytes(path) == (kept ? expected : std::vector<uint8_t>(data, data + size));
}

#ifndef VT_FUZZ_NAMED_ENTRIES
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_memcard_image(data, size)) __builtin_trap();
    return 0;
}
#endif
