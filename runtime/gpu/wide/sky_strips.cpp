// The sky strip table (two halves alternating by frame), the sprites filed under their
// packet keys, widened screen x and the noted quad centres; the scroll, edges and the
// sprite widening are the sky-sprite recorder's own values under the sky hooks' names.
#include "gpu/wide/gpu_sky.h"

#include <cmath>

#include "core/bus/mem.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/meta/meta_internal.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"

namespace {

// A key is looked for in at most eight neighbouring slots, so the cost is bounded and a crowded
// table may refuse or replace an entry.
constexpr int kProbes = 8, kCentres = 512;

// count goes one past GPU_SKY_STRIPS when too many strips were begun, so it must be limited before
// it is used as a length.
struct Half {
    GpuSkyStrip strips[GPU_SKY_STRIPS];
    int count = 0;
    uint32_t frame = 0;
};
struct Centre {
    uint32_t key, frame, hash;
    int32_t x;
};
struct Tables {
    Half half[2];
    GpuSkySprite sprites[GPU_SKY_SPRITES];
    Centre centres[kCentres];
};
// Starts zeroed, and key 0 marks a free slot. For this reason a packet at offset 0 is not filed.
Tables tables;

// This frame's half, emptied when the frame moved on since it was last written.
Half& current() {
    const uint32_t f = gpu_meta_frame();
    // The lowest bit of the frame number picks the half, so frame 7 writes half 1 while the strips
    // of frame 6 stay in half 0 until frame 8 empties it.
    Half& h = tables.half[f & 1];
    if (h.frame != f) h = Half{{}, 0, f};
    return h;
}
GpuSkyStrip* open_strip() {
    Half& h = current();
    // Null before the first strip and also after a surplus one was begun; otherwise the surplus
    // strip's values would land in the last strip kept.
    return h.count > 0 && h.count <= GPU_SKY_STRIPS ? &h.strips[h.count - 1] : nullptr;
}

template <typename T, int N>
T& probe(T (&table)[N], uint32_t key, int i) {
    // Packets lie on word boundaries, so the two lowest bits are dropped to spread the keys. In
    // 1024 slots, key 0x1004 starts at slot 1; the probe wraps at the end.
    return table[(int((key >> 2) % N) + i) % N];
}

}  // namespace

extern "C" {

void gpu_sky_strip_begin(uint32_t word) {
    Half& h = current();
    if (h.count > GPU_SKY_STRIPS) return;
    if (h.count++ == GPU_SKY_STRIPS) return;  // a 33rd strip and later ones are ignored
    // The box starts as 1, 1, 0, 0, which is empty, so the first sprite sets it instead of joining
    // it to the origin.
    h.strips[h.count - 1] = GpuSkyStrip{word, 0, 0, 0, 0, 1, 1, 0, 0};
}

void gpu_sky_strip_horizon(uint32_t row) {
    if (GpuSkyStrip* s = open_strip()) s->horizon = row >= 1 && row <= 238 ? int32_t(row) : 0;
}

void gpu_sky_strip_limits(int left, int right) {
    if (GpuSkyStrip* s = open_strip()) s->left = left, s->right = right;
}

void gpu_sky_strip_sprite(cpu_state* ctx, uint32_t packet) {
    GpuSkyStrip* s = open_strip();
    if (!s || !ctx || !ctx->read32) return;
    uint32_t w[4];
    for (int i = 0; i < 4; ++i) w[i] = ctx->read32(packet + 4u + 4u * uint32_t(i));
    const uint32_t key = mem_dma_word_offset(packet);
    if (w[0] >> 24 != 0x64 || key == 0) return;
    // Positions are signed 16-bit values: 0xFFF0 is -16, and with a width of 32 the right edge is
    // 16.
    const int32_t x = int16_t(w[1] & 0xFFFF), y = int16_t(w[1] >> 16);
    const int32_t x1 = x + int32_t(w[3] & 0xFFFF), y1 = y + int32_t(w[3] >> 16);
    if (s->box_x0 > s->box_x1) {
        s->box_x0 = x, s->box_y0 = y, s->box_x1 = x1, s->box_y1 = y1;
    } else {
        s->box_x0 = x < s->box_x0 ? x : s->box_x0, s->box_y0 = y < s->box_y0 ? y : s->box_y0;
        s->box_x1 = x1 > s->box_x1 ? x1 : s->box_x1, s->box_y1 = y1 > s->box_y1 ? y1 : s->box_y1;
    }
    s->palette = w[2] >> 16;
    const uint32_t f = gpu_meta_frame();
    GpuSkySprite* slot = nullptr;
    // All eight slots are searched for the same key before a free one is taken. Otherwise a packet
    // could be filed twice and the lookup could return the older entry.
    for (int i = 0; i < kProbes && !slot; ++i)
        if (probe(tables.sprites, key, i).key == key) slot = &probe(tables.sprites, key, i);
    for (int i = 0; i < kProbes && !slot; ++i) {
        GpuSkySprite& e = probe(tables.sprites, key, i);
        // Entries of this frame and the one before are kept. If all eight slots hold such entries
        // the sprite is not filed, though the strip's box and palette already include it.
        if (e.key == 0 || (e.frame != f && e.frame + 1 != f)) slot = &e;
    }
    if (!slot) return;
    *slot = GpuSkySprite{key, f, int32_t(current().count - 1), {w[0], w[1], w[2], w[3]}};
}

int gpu_sky_strips(const GpuSkyStrip** out) {
    const Half& h = current();
    if (out) *out = h.strips;
    return h.count < GPU_SKY_STRIPS ? h.count : GPU_SKY_STRIPS;
}

int gpu_sky_sprite_find(uint32_t key, GpuSkySprite* out) {
    for (int i = 0; i < kProbes && key; ++i) {
        // The frame is not tested, so a caller that needs a current sprite has to look at the
        // frame in the record.
        const GpuSkySprite& e = probe(tables.sprites, key, i);
        if (e.key != key) continue;
        if (out) *out = e;
        return 1;
    }
    return 0;
}

void gpu_sky_widen_sprite(cpu_state* ctx, uint32_t packet) { gpu_record_sky_sprite(ctx, packet); }

void gpu_set_sky_scroll(int position, int width, int tile) { gpu_set_sky_sprite_depth(position, width, tile); }

void gpu_set_sky_edges(int left, int right) { gpu_set_hud_side_bounds(left, right); }

// Engaged as the sky-sprite recorder has it: a squash in force outside 2D frames.
int gpu_widescreen_x(int x, int round_up) {
    if (!gpu_meta_squash_active()) return x;
    int num, den;
    ws_squash_ratio(&num, &den);  // the inverse of the squash the GPU puts on the strip's sprites
    if (num <= 0 || den <= 0) return x;
    const int64_t c = ws_display_width() / 2, q = (int64_t(x) - c) * num;
    // Division in C++ rounds towards zero, so the remainder is used to get a true floor or ceiling
    // left of the centre too. With centre 160, num 4 and den 3, x 101 gives -236 / 3, which
    // becomes 81 rounded down and 82 rounded up.
    const int64_t step = round_up ? -((-q) / den - ((-q) % den < 0 ? 1 : 0)) : q / den - (q % den < 0 ? 1 : 0);
    const int64_t r = c + step;
    return r > INT32_MAX ? INT32_MAX : (r < INT32_MIN ? INT32_MIN : int(r));
}

void gpu_note_quad_centre(cpu_state* ctx, uint32_t packet, int centre_x) {
    if (!ctx || !ctx->read32 || !gpu_meta_squash_active()) return;
    const uint32_t key = mem_dma_word_offset(packet);
    if (key == 0) return;
    uint32_t w[9];
    for (int i = 0; i < 9; ++i) w[i] = ctx->read32(packet + 4u + 4u * uint32_t(i));
    const uint32_t f = gpu_meta_frame();
    // If all eight slots belong to other packets of this frame, the first one is overwritten, so
    // the newest centre is always stored.
    Centre* slot = &probe(tables.centres, key, 0);
    for (int i = 0; i < kProbes; ++i) {
        Centre& e = probe(tables.centres, key, i);
        if (e.key == key || e.key == 0 || e.frame != f) {
            slot = &e;
            break;
        }
    }
    *slot = Centre{key, f, gpu_packet_hash(w), centre_x};
}

int gpu_quad_centre(uint32_t key, uint32_t hash, int* centre_x) {
    const uint32_t f = gpu_meta_frame();
    for (int i = 0; i < kProbes && key; ++i) {
        const Centre& e = probe(tables.centres, key, i);
        // The hash must match as well, so a centre is not used for a packet whose words changed
        // after it was noted.
        if (e.key != key || e.frame != f || e.hash != hash) continue;
        if (centre_x) *centre_x = e.x;
        return 1;
    }
    return 0;
}

void gpu_forward_sky_map(int rows, int columns, int row_height, int width, int param, const int32_t* tiles,
                         int irregular) {
    renderer_set_sky_map(rows, columns, uint32_t(row_height), width, param, tiles, irregular);
}

void gpu_forward_sky_texture(int width, int height, int band_row, const uint8_t* pixels) {
    renderer_set_sky_texture(width, height, band_row, pixels);
}

void gpu_forward_sky_period(int period_ms, int mode) { renderer_set_sky_period(period_ms, mode); }

// With each key and both counts at 0, the tables read as empty whatever the current frame number
// is.
void gpu_sky_reset(void) { tables = Tables{}; }

}  // extern "C"
