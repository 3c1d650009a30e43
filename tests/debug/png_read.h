// Reads a PNG back with libpng: 8-bit RGB rows (alpha dropped), or false.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace debug_test {

struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 4 bytes a pixel
    uint32_t at(uint32_t x, uint32_t y) const;  // 0xRRGGBB
};
bool read_png(const std::string& path, Picture* out);

}  // namespace debug_test
