/* The software renderer's module state, its drawing targets and the pixel rules that
 * every primitive follows. */
#ifndef MORVELANT_GPU_SW_INTERNAL_H
#define MORVELANT_GPU_SW_INTERNAL_H
#include <stddef.h>
#include <stdint.h>

#include "gpu/transfer/vram_tracking.h"

#define SW_WIDE_SLOTS 4

struct SwWideSlot {
    uint16_t* buffer = nullptr;
    int key = -1;  // display start x; -1 free
};

struct SwState {
    uint16_t* vram = nullptr;
    int scale = 1;
    uint16_t* scaled = nullptr;
    int scaled_w = 1024, scaled_h = 512;
    int area_x1 = 0, area_y1 = 0, area_x2 = 1023, area_y2 = 511;
    int offset_x = 0, offset_y = 0;
    int semi_on = 0, semi_mode = 0;
    int mask_set = 0, mask_check = 0;
    int window_mask_x = 0, window_mask_y = 0, window_offset_x = 0, window_offset_y = 0;
    int mod_r = 16, mod_g = 16, mod_b = 16, raw = 0;
    int filter = 0;
    int precise_on = 0;
    int32_t precise[6] = {};
    int uv_min_u = 0, uv_min_v = 0, uv_max_u = 255, uv_max_v = 255;
    SwWideSlot wide[SW_WIDE_SLOTS];
    int wide_width = 0, wide_margin = 0;
    int wide_current = -1;  // slot index of the current wide target
    int wide_display_x = 0;
    int wide_source_on = 0, wide_shift = 0, wide_left_clip = 0, wide_right_clip = 0;
};

extern SwState sw;

enum class SwTargetKind { native, scaled, wide };

struct SwTarget {
    SwTargetKind kind;
    uint16_t* buffer;
    int width, height, scale;
    int clip_x1, clip_y1, clip_x2, clip_y2;
};

/* The targets of the next primitive: native, then scaled and wide when present. */
int sw_targets(SwTarget out[3]);
/* An x or y coordinate as it lands on a target. */
int sw_target_x(const SwTarget& t, int x);
inline int sw_target_y(const SwTarget& t, int y) { return y * t.scale; }

void sw_free_wide_buffers(void);

inline uint16_t sw_blend15(uint16_t back, uint16_t fore, int mode) {
    uint16_t out = 0;
    for (int shift = 0; shift < 15; shift += 5) {
        const int b = (back >> shift) & 0x1F, f = (fore >> shift) & 0x1F;
        int c;
        switch (mode & 3) {
        case 0: c = (b + f) >> 1; break;
        case 1: c = b + f > 31 ? 31 : b + f; break;
        case 2: c = b - f < 0 ? 0 : b - f; break;
        default: c = b + (f >> 2) > 31 ? 31 : b + (f >> 2); break;
        }
        out |= (uint16_t)(c << shift);
    }
    return out;
}

inline bool sw_inside(const SwTarget& t, int x, int y) {
    return x >= 0 && y >= 0 && x < t.width && y < t.height && x >= t.clip_x1 && x <= t.clip_x2 &&
           y >= t.clip_y1 && y <= t.clip_y2;
}

/* Untextured pixel: semi-transparency, mask check and set. */
inline void sw_plot_flat(const SwTarget& t, int x, int y, uint16_t color) {
    if (!sw_inside(t, x, y)) return;
    uint16_t* dst = &t.buffer[(size_t)y * (size_t)t.width + (size_t)x];
    if (sw.mask_check && (*dst & 0x8000)) return;
    uint16_t c = color & 0x7FFF;
    if (sw.semi_on) c = sw_blend15(*dst, c, sw.semi_mode);
    *dst = (uint16_t)(c | (sw.mask_set ? 0x8000 : 0));
    if (t.kind == SwTargetKind::native) vram_mark_row_written(y);
}

/* Textured pixel: texel 0 is transparent; the texel's bit 15 selects blending. */
inline void sw_plot_texel(const SwTarget& t, int x, int y, uint16_t texel, int mr, int mg, int mb,
                          int raw) {
    if (texel == 0 || !sw_inside(t, x, y)) return;
    uint16_t* dst = &t.buffer[(size_t)y * (size_t)t.width + (size_t)x];
    if (sw.mask_check && (*dst & 0x8000)) return;
    uint16_t c;
    if (raw) {
        c = texel & 0x7FFF;
    } else {
        int r = ((texel & 0x1F) * mr) >> 4, g = (((texel >> 5) & 0x1F) * mg) >> 4,
            b = (((texel >> 10) & 0x1F) * mb) >> 4;
        c = (uint16_t)((r > 31 ? 31 : r) | (g > 31 ? 31 : g) << 5 | (b > 31 ? 31 : b) << 10);
    }
    if (sw.semi_on && (texel & 0x8000)) c = sw_blend15(*dst, c, sw.semi_mode);
    *dst = (uint16_t)(c | (texel & 0x8000) | (sw.mask_set ? 0x8000 : 0));
    if (t.kind == SwTargetKind::native) vram_mark_row_written(y);
}

uint16_t sw_fetch_texel(int u, int v, int texpage, int palette_x, int palette_y);
uint16_t sw_fetch_texel_filtered(float u, float v, int texpage, int palette_x, int palette_y);
/* Offset added to filtered sample positions on a target of scale s. */
inline float sw_filter_offset(int s) { return 0.5f / (float)(s < 1 ? 1 : s) - 1.0f / 64.0f; }
/* A texel at float coordinates: filtered while filtering is on, else truncated. */
uint16_t sw_sample(const SwTarget& t, float u, float v, int texpage, int palette_x, int palette_y);

/* The UV clamp rectangle of filtering from a sprite's texel range. */
void sw_set_uv_limits_rect(int u0, int v0, int u1, int v1);

#endif
