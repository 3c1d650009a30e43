// YUV to RGB: the per-pixel conversion, its 15-bit packing, and the eight-pixel
// 24-bit paths (plain and vectorised).
#include "devices/mdec/mdec_internal.h"

// Eight 32-bit lanes; the helpers are inlined, so no vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

typedef int32_t v8si __attribute__((vector_size(32)));

// The 9-bit wrap decides, not saturation: then clamp and make unsigned.
inline int channel(int v) {
    v = ((v & 0x1FF) ^ 0x100) - 0x100;
    return (v < -128 ? -128 : v > 127 ? 127 : v) + 128;
}

inline v8si channels(v8si v) {
    v = ((v & 0x1FF) ^ 0x100) - 0x100;
    v = v < -128 ? v8si{} - 128 : v;
    v = v > 127 ? v8si{} + 127 : v;
    return v + 128;
}

}  // namespace

void mdec_yuv_to_rgb(int y, int cr, int cb, int rgb[3]) {
    rgb[0] = channel(y + ((359 * cr + 128) >> 8));
    rgb[1] = channel(y + ((((-88 * cb) & ~31) - 183 * cr + 128) >> 8));
    rgb[2] = channel(y + ((454 * cb + 128) >> 8));
}

uint16_t mdec_rgb15(const int rgb[3], int is_signed, int bit15) {
    uint32_t px = 0;
    for (int c = 0; c < 3; ++c) {
        const int v = (rgb[c] + 4) >> 3;
        px |= uint32_t(v > 31 ? 31 : v) << (5 * c);
    }
    if (is_signed) px ^= 0x4210;
    if (bit15) px |= 0x8000;
    return uint16_t(px);
}

void mdec_rgb24x8_plain(const int8_t y[8], const int8_t cr[8], const int8_t cb[8], int is_signed,
                        uint8_t out[24]) {
    const int flip = is_signed ? 0x80 : 0;
    for (int p = 0; p < 8; ++p) {
        int rgb[3];
        mdec_yuv_to_rgb(y[p], cr[p], cb[p], rgb);
        for (int c = 0; c < 3; ++c) out[p * 3 + c] = uint8_t(rgb[c] ^ flip);
    }
}

void mdec_rgb24x8_vector(const int8_t y[8], const int8_t cr[8], const int8_t cb[8], int is_signed,
                         uint8_t out[24]) {
    v8si vy, vr, vb;
    for (int p = 0; p < 8; ++p) {
        vy[p] = y[p];
        vr[p] = cr[p];
        vb[p] = cb[p];
    }
    const v8si r = channels(vy + ((359 * vr + 128) >> 8));
    const v8si g = channels(vy + ((((-88 * vb) & ~31) - 183 * vr + 128) >> 8));
    const v8si b = channels(vy + ((454 * vb + 128) >> 8));
    const int flip = is_signed ? 0x80 : 0;
    for (int p = 0; p < 8; ++p) {
        out[p * 3] = uint8_t(r[p] ^ flip);
        out[p * 3 + 1] = uint8_t(g[p] ^ flip);
        out[p * 3 + 2] = uint8_t(b[p] ^ flip);
    }
}
