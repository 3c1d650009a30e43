// The tile-map check: does each background layer's on-screen tile buffer hold what the
// game's tile map says for the columns in view? Layer records, their tile buffers and the
// map's size come from the game description's census geometry; the maps themselves from
// the game's scratchpad words (the first layer's map, then the others').
//
// Layout read: a layer record has its scroll x at +10 and scroll y at +14 (16-bit), and
// at +82 the number of the layer whose scroll it follows as well. A layer's tile buffer
// is a ring of `width` columns by 18 rows of 16-bit tiles; the map is rows of `stride`
// bytes of 16-bit tiles, `count` bytes in all.
#include "core/bus/mem.h"
#include "gpu/wide/gpu_enhance.h"

namespace {

constexpr uint32_t kFirstMapWord = 0x1F800104u, kOtherMapWord = 0x1F800108u;
constexpr int kColumns = 21, kBufferRows = 18, kScrollX = 10, kScrollY = 14, kLinkedLayer = 82;

int32_t scroll(uint32_t record, int offset) { return int16_t(mem_read16(record + uint32_t(offset))); }

}  // namespace

extern "C" {

int gpu_tilemap_census(int* out_count) {
    if (out_count) *out_count = 0;
    const GpuTilemapGeometry& t = *gpu_tilemap_geometry();
    const uint32_t first_map = mem_read32(kFirstMapWord), other_map = mem_read32(kOtherMapWord);
    if (t.records == 0 || t.buffers == 0 || t.layers <= 0 || t.width <= 0 || (t.width & (t.width - 1))) return 0;
    const uint32_t map_bytes = t.count_address ? mem_read32(t.count_address) : 0;
    const uint32_t stride = t.stride_address ? mem_read32(t.stride_address) : 0;
    if (first_map == 0 || other_map == 0 || map_bytes == 0 || stride == 0) return 0;
    int compared = 0, unequal = 0;
    for (int layer = 0; layer < t.layers; ++layer) {
        const uint32_t record = t.records + uint32_t(layer * t.record_stride);
        int32_t sx = scroll(record, kScrollX), sy = scroll(record, kScrollY);
        const uint32_t linked = mem_read8(record + kLinkedLayer);
        if (linked < uint32_t(t.layers)) {
            const uint32_t other = t.records + linked * uint32_t(t.record_stride);
            sx += scroll(other, kScrollX);
            sy += scroll(other, kScrollY);
        }
        const uint32_t map = layer == 0 ? first_map : other_map;
        const uint32_t buffer = t.buffers + uint32_t(layer * t.width * kBufferRows * 2);
        const int rows = (sy & 15) ? 18 : 17;
        for (int c = 0; c < kColumns; ++c) {
            const int32_t tx = (sx >> 4) + c;
            if (tx < 0) continue;
            for (int r = 0; r < rows; ++r) {
                const int32_t ty = (sy >> 4) + r;
                const uint64_t at = uint64_t(ty) * stride + uint64_t(tx) * 2;
                if (ty < 0 || uint32_t(tx) * 2 >= stride || at + 2 > map_bytes) continue;
                const uint32_t slot = uint32_t(ty % kBufferRows) * uint32_t(t.width) + uint32_t(tx & (t.width - 1));
                ++compared;
                if (mem_read16(buffer + slot * 2) != mem_read16(map + uint32_t(at))) ++unequal;
            }
        }
    }
    if (out_count) *out_count = unequal;
    return compared;
}

}  // extern "C"
