/* The game's sky layout: which VRAM tiles make up its 1280-pixel panorama, read from the
 * guest's layout record and checked whole, and whether the tiles overlap or repeat in a
 * way the renderer's map cannot take as a plain grid. */
#ifndef VANTORQUE_GAME_SKY_LAYOUT_H
#define VANTORQUE_GAME_SKY_LAYOUT_H
#include <cstdint>

namespace vantorque::sky {

constexpr int kMaxTiles = 96, kPanoramaWidth = 1280, kTileWidth = 64;

/* Compared byte for byte as a whole: always made zero first. */
struct SkyLayout {
    int32_t rows, columns, row_height;
    struct Tile {
        int32_t x, y;
    } tiles[kMaxTiles];  // tile (k, l) at k * columns + l
    uint8_t irregular;
};

using Read32 = uint32_t (*)(uint32_t address);

/* The layout record at `record`; the all-zero layout when any check fails. */
SkyLayout read_layout(Read32 read32, uint32_t record);
/* 0 a plain grid, 1 rows that repeat themselves, 2 overlapping or otherwise shared tiles. */
int classify_tiles(const SkyLayout& layout);

}  // namespace vantorque::sky

#endif
