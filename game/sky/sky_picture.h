/* The sky panorama as captured from VRAM: its 8-bit pixels through the layout's tiles, its
 * palette, the identity of the two together and the animation period its pixels ask for. */
#ifndef VANTORQUE_GAME_SKY_PICTURE_H
#define VANTORQUE_GAME_SKY_PICTURE_H
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/sky/sky_layout.h"

namespace vantorque::sky {

using VramWord = uint16_t (*)(int x, int y);

struct SkyPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // width x height palette indices, row-major
    uint64_t pixel_hash = 0;
};

struct SkyPeriod {
    int32_t ms, mode;
};

/* FNV-1a 64 over the bytes. */
uint64_t fnv1a64(const uint8_t* bytes, size_t size);
/* The panorama of a layout of non-zero rows. */
SkyPicture capture_picture(const SkyLayout& layout, VramWord vram);
void read_palette(VramWord vram, int x, int y, uint16_t out[256]);
/* Never 0. */
uint64_t sky_identity(const SkyPicture& picture, const uint16_t palette[256]);
SkyPeriod sky_period(uint64_t pixel_hash);
/* The rows the worker adds above the band for a period. */
int32_t rows_above(int32_t period_ms);

}  // namespace vantorque::sky

#endif
