// Section 8 and the VRAM mirror of the memory captures: while dirty rows are tracked an
// unchanged VRAM costs no read-back, only the rows written since the last capture.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/vram_tracking.h"
#include "state/blob_internal.h"
#include "state/savestate_blob.h"

namespace savestate_detail {
namespace {

constexpr int kRows = 512, kRowPixels = 1024;
constexpr size_t kRowBytes = kRowPixels * 2;

struct Mirror {
    uint16_t pixels[kRows * kRowPixels];
    bool valid = false;
    uint32_t rows = 0;
    bool incremental = false;
};
Mirror* mirror_store() {
    static Mirror* m = new Mirror();
    return m;
}

void read_back(uint16_t* out) { renderer_vram_transfer_out(0, 0, kRowPixels, kRows, out); }

bool verify_switch() {
    const char* v = std::getenv("PSX_NET_VRAM_DIRTY_VERIFY");
    return v && v[0] && std::strcmp(v, "0") != 0;
}

void refresh_mirror() {
    Mirror& m = *mirror_store();
    const uint16_t* vram = gpu_vram();
    m.incremental = false;
    if (!gpu_vram_dirty_enabled() || !vram) {
        if (vram) std::memcpy(m.pixels, vram, sizeof m.pixels);
        else read_back(m.pixels);
        m.rows = kRows;
        m.valid = true;
    } else {
        const int dirty = gpu_vram_dirty_row_count();
        m.rows = uint32_t(dirty < 0 || dirty > kRows ? kRows : dirty);
        if (m.valid && m.rows < uint32_t(kRows)) {
            const uint64_t* bits = gpu_vram_dirty_bitmap();
            for (int row = 0; row < kRows; ++row)
                if (bits[row / 64] >> (row % 64) & 1)
                    std::memcpy(m.pixels + row * kRowPixels, vram + row * kRowPixels, kRowBytes);
            m.incremental = true;
        } else {
            std::memcpy(m.pixels, vram, sizeof m.pixels);
            m.valid = true;
        }
    }
    if (verify_switch()) {
        uint16_t* check = static_cast<uint16_t*>(std::malloc(sizeof m.pixels));
        if (check) {
            read_back(check);
            if (std::memcmp(check, m.pixels, sizeof m.pixels) != 0) {
                std::fprintf(stderr, "morvelant: VRAM dirty VERIFY FAIL dirty_rows=%u incr=%d — forcing full mirror\n",
                             m.rows, m.incremental ? 1 : 0);
                std::fflush(stderr);
                std::memcpy(m.pixels, check, sizeof m.pixels);
            }
            std::free(check);
        }
    }
    gpu_vram_dirty_clear();
}

const uint16_t kPaletteA[16] = {0x032D, 0x8988, 0x1746, 0xBC17, 0x2D2D, 0xBC2D, 0x17BC, 0x8365,
                                0x8317, 0x0365, 0x8303, 0x6517, 0x6565, 0x89AC, 0x0765, 0x1783};
const uint16_t kPaletteB[16] = {0x864F, 0x5B4F, 0x5718, 0x5757, 0x2EAE, 0x572E, 0x572E, 0x1818,
                                0x2E4F, 0x1811, 0x2E4F, 0x4F57, 0x0918, 0x094F, 0x4909, 0x0B4C};

}  // namespace

bool vram_fill(uint8_t* out, bool memory) {
    if (memory && gpu_vram_dirty_enabled()) {
        refresh_mirror();
        std::memcpy(out, mirror_store()->pixels, kVramBytes);
        return true;
    }
    uint16_t* pixels = static_cast<uint16_t*>(std::malloc(kVramBytes));
    if (!pixels) return false;
    read_back(pixels);
    std::memcpy(out, pixels, kVramBytes);
    std::free(pixels);
    return true;
}

void vram_apply(const uint16_t* pixels) {
    renderer_vram_upload(0, 0, kRowPixels, kRows, pixels);
    Mirror& m = *mirror_store();
    if (gpu_vram_dirty_enabled()) {
        std::memcpy(m.pixels, pixels, sizeof m.pixels);
        m.valid = true;
        gpu_vram_dirty_clear();
    } else {
        m.valid = false;
    }
}

// A known bad palette row left by an older writer: row 480 is taken from row 481.
void palette_repair(uint16_t* vram) {
    uint16_t* a = vram + 480 * kRowPixels + 496;
    const uint16_t* b = vram + 481 * kRowPixels + 496;
    if (std::memcmp(a, kPaletteA, sizeof kPaletteA) == 0 && std::memcmp(b, kPaletteB, sizeof kPaletteB) == 0)
        std::memcpy(a, b, sizeof kPaletteB);
}

}  // namespace savestate_detail

extern "C" {

const uint16_t* savestate_vram_mirror(int* valid) {
    if (valid) *valid = savestate_detail::mirror_store()->valid;
    return savestate_detail::mirror_store()->pixels;
}

void savestate_vram_mirror_counters(uint32_t* rows, int* incremental) {
    if (rows) *rows = savestate_detail::mirror_store()->rows;
    if (incremental) *incremental = savestate_detail::mirror_store()->incremental;
}

}  // extern "C"
