// Vertex decoding and drawing rules shared by the handlers, the recorders the game's
// display-list hooks call, and the bookkeeping run before every drawing command.
#include "gpu/meta/gpu_prims.h"

#include "core/bus/mem.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_coverage.h"
#include "gpu/meta/gpu_hud_overlay.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/meta_internal.h"
#include "gpu/wide/gpu_sky.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_squash.h"

namespace {

int hud_hint = 0;
// Guest address that gpu_record_tagged_sprite reads its value from; 0 means none is set and
// nothing is recorded.
uint32_t sprite_anchor = 0;

// Moves bit 10 up to the sign bit and back, giving -1024 to 1023: 0x7FF becomes -1 and 0x400
// becomes -1024.
int32_t sign11(uint32_t v) { return int32_t(v << 21) >> 21; }

}  // namespace

extern "C" {

int gpu_meta_squash_active(void) {
    int num = 1, den = 1;
    ws_squash_ratio(&num, &den);
    return num != den && !ws_frame_is_2d(0);
}

void gpu_decode_vertex(uint32_t word, int32_t* x, int32_t* y) {
    *x = sign11(word & 0x7FF);
    *y = sign11((word >> 16) & 0x7FF);
}

// For opcodes outside the polygon range 0x20 to 0x3F both bounds are the x of the first vertex
// word alone.
void gpu_prim_x_range(uint32_t opcode, int32_t* min_x, int32_t* max_x) {
    const GpuState& g = gpu_state;
    int32_t x, y;
    gpu_decode_vertex(g.cmd_words[1], &x, &y);
    *min_x = *max_x = x;
    if (opcode < 0x20 || opcode > 0x3F) return;
    // Shading adds a colour word per vertex and texturing a coordinate word. Opcode 0x3C has both
    // and four vertices, so its positions are words 1, 4, 7 and 10.
    const int stride = 1 + ((opcode & 0x10) ? 1 : 0) + ((opcode & 0x04) ? 1 : 0);
    const int n = (opcode & 0x08) ? 4 : 3;
    for (int i = 1; i < n; ++i) {
        const int at = 1 + stride * i;
        if (at >= 16) break;
        gpu_decode_vertex(g.cmd_words[at], &x, &y);
        if (x < *min_x) *min_x = x;
        if (x > *max_x) *max_x = x;
    }
}

int gpu_edge_too_long(int x0, int y0, int x1, int y1) {
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
    return dx >= 1024 || dy >= 512;
}

// Packs bits of the three words into a cell number 0 to 26, or -1. With mode 8, CLUT bits 5 and
// page bits 6, d is 6 and the sum is 37, so the cell is 6 + 370 - 373 = 3.
int gpu_grid_cell(uint32_t mode_word, uint32_t clut_word, uint32_t page_word) {
    const int d = int(((mode_word >> 1) & 8) | ((page_word >> 5) & 7));
    if (d <= 5) return -1;
    const int g = d + int((((clut_word >> 5) & 7) + 4 * mode_word) & 63) * 10 - 373;
    return g >= 0 && g <= 26 ? g : -1;
}

// Finds the multiple of 15872 (31 * 512) nearest to a, by a floor division that also holds for
// negative n, and folds its number into 0 to 2. More than 620 away gives -1. With CLUT 0, v = 512
// gives k = -1 and phase 2; v = 20 still gives 0, but v = 21 is refused.
int gpu_grid_phase(int32_t v, uint32_t clut) {
    const int64_t a = -31 * int64_t(v) - int64_t(clut & 31) * 512;
    const int64_t n = a + 7936;
    const int64_t k = n >= 0 ? n / 15872 : -((-n + 15871) / 15872);
    const int64_t r = a - 15872 * k;
    if (r > 620 || r < -620) return -1;
    return int(((k % 3) + 3) % 3);
}

// Scales the distance from the display centre by num / den. At width 320 and ratio 4/3, x = 101
// gives -236 / 3, so the result is 81 rounded down and 82 rounded up; using both directions for a
// left and a right edge keeps the span from shrinking.
int ws_unsquash_x(int x, int round_up) {
    int num = 1, den = 1;
    ws_squash_ratio(&num, &den);
    if (num == den || den <= 0 || ws_frame_is_2d(0)) return x;
    const int c = ws_display_width() / 2;
    const int64_t p = int64_t(x - c) * num;
    int64_t q = p / den;
    const int64_t r = p % den;
    if (r != 0) {
        // Integer division truncates; move to the floor or the ceiling.
        if (round_up && r > 0) ++q;
        if (!round_up && r < 0) --q;
    }
    return int(c + q);
}

void gpu_record_draw_packet(cpu_state* ctx, uint32_t address, int32_t value) {
    if (!ctx || !ctx->read32 || !gpu_meta_squash_active()) return;
    uint32_t w[9];
    // The nine words start after the node header at address, the same span the cache's check has
    // to hash again later.
    for (int i = 0; i < 9; ++i) w[i] = ctx->read32(address + 4u + 4u * uint32_t(i));
    gpu_packet_cache_record(address, value, gpu_packet_hash(w), 1);
}

void gpu_set_sprite_anchor_address(uint32_t address) { sprite_anchor = address; }

void gpu_record_tagged_sprite(cpu_state* ctx, uint32_t, uint32_t, uint32_t) {
    if (!ctx || !ctx->read32 || ws_mode() == 0 || sprite_anchor == 0) return;
    // The low half of the word is signed, so 0xFFF0 is recorded as -16. The entry goes in with
    // check off, hence the hash of 0.
    const int32_t value = int16_t(ctx->read32(sprite_anchor) & 0xFFFF);
    gpu_packet_cache_record(ctx->r[4], value, 0, 0);
}

void gpu_set_prim_hud_hint(int hint) { hud_hint = hint; }

// Bit 16 marks an 8 x 11 glyph lying wholly inside the style rectangle; the low byte and the bits
// from 8 up carry amounts derived from the HUD scale. A CLUT other than the stroke's gives 0.
int gpu_compute_hud_hint(int w, int h, int u, int v, int clut_x, int clut_y, int scaled, int bright) {
    const WsHudText* t = ws_hud_text();
    if (!t->stroke_set || clut_x != t->stroke[0] || clut_y != t->stroke[1]) return 0;
    const GpuState& g = gpu_state;
    auto page_is = [&](int32_t x, int32_t y) { return g.texpage_x * 64 == x && g.texpage_y * 256 == y; };
    const int32_t* s = t->style;
    const bool glyph = t->style_set && w == 8 && h == 11 && page_is(s[0], s[1]) && s[2] <= u &&
                       u + 8 <= s[2] + s[4] && s[3] <= v && v + 11 <= s[3] + s[5];
    int hint = glyph ? 1 << 16 : 0;
    const int scale = gpu_hud_scale();
    if (page_is(t->stroke[2], t->stroke[3]) && scaled && scale >= 50 && scale <= 99) {
        // At scale 80 the step is 80 - 64 = 16, giving 4 in the low byte and, when bright, 8 above
        // it: 0x804. Scale 99 gives step 0.
        const int step = 6400 / scale - 64;
        hint |= step / 4;
        if (bright) hint |= (step / 2) << 8;
    }
    return hint;
}
int gpu_prim_hud_hint(void) { return hud_hint; }

void gpu_meta_note_draw(uint32_t opcode) {
    // Stands before the census test so that shaded polygons are noted even with the census off.
    if (opcode >= 0x30 && opcode <= 0x3F) gpu_meta_note_shaded_polygon();
    if (!gpu_census_on()) return;
    int32_t lo, hi, x, y;
    gpu_prim_x_range(opcode, &lo, &hi);
    gpu_decode_vertex(gpu_state.cmd_words[1], &x, &y);
    gpu_census_note(opcode, x, y, lo, hi);
}

void gpu_meta_reset(void) {
    gpu_meta_ranges_reset();
    gpu_meta_cache_reset();
    gpu_meta_capture_reset();
    gpu_meta_sprites_reset();
    gpu_meta_sprite_cache_reset();
    gpu_sky_reset();
    gpu_meta_objects_reset();
    gpu_meta_notes_reset();
    // Forgetting leaves VRAM alone, where a restore would write saved pixels over its new
    // contents.
    gpu_hud_overlay_forget();
    gpu_coverage_restart();
    gpu_set_sprite_tagged(0);
    hud_hint = 0;
}

}  // extern "C"
