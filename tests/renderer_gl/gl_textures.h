// GP0 words that place the test textures: a 64 x 64 block of 16-bit pixels at (512, 0)
// (read as 4-, 8- or 15-bit texels from page 8) and a 256-entry CLUT at (0, 480), with
// transparent, mask-bit and plain entries.
#pragma once
#include <cstdint>
#include <vector>

namespace gl_test {

constexpr int kClutX = 0, kClutY = 480;
constexpr uint32_t kClutWord = (uint32_t)(kClutY << 6 | kClutX >> 4) << 16;

std::vector<uint32_t> texture_words();
// a followed by b.
std::vector<uint32_t> operator+(std::vector<uint32_t> a, const std::vector<uint32_t>& b);

}  // namespace gl_test
