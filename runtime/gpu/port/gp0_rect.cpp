// Rectangles and sprites (GP0 0x60-0x7F). Bits 3-4 of the opcode give the size
// (variable, 1x1, 8x8, 16x16), bit 2 the texture, bit 1 semi-transparency, bit 0 the
// raw-texture flag. Positions stay screen x (before the offset) through the squash and
// HUD transforms.
#include <cmath>

#include "core/bus/mem.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_coverage.h"
#include "gpu/meta/gpu_hud_overlay.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "gpu/port/gp0_handlers.h"
#include "gpu/port/gpu_decode.h"
#include "gpu/renderer/probe_lighting_services.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_squash.h"
#include "gpu/wide/ws_transforms.h"

namespace {

struct Place {
    int32_t x, y;
};

// Decodes the position word, the second word of the command. The result has no drawing offset yet;
// callers run their horizontal transforms on it and add the offset last.
Place screen_position() {
    const uint32_t word = gpu_state.cmd_words[1];
    return {gpu_vertex_x(word), gpu_vertex_y(word)};
}

// Takes screen x and y and adds the offset itself, so callers must pass positions without it. With
// area_test set, a rectangle outside the drawing area returns before any renderer state is
// touched.
void draw_flat(uint32_t opcode, int32_t x, int32_t y, int32_t w, int32_t h, bool area_test) {
    const GpuState& g = gpu_state;
    x += g.offset_x;
    y += g.offset_y;
    if (area_test && gpu_rect_outside_draw_area(x, y, w, h)) return;
    renderer_set_semi_transparency((opcode >> 1) & 1, g.semi_mode);
    renderer_draw_rect(x, y, w, h, gpu_color15(g.cmd_words[0]));
}

void variable_rect(uint32_t opcode) {
    const GpuState& g = gpu_state;
    const uint32_t* words = g.cmd_words;
    // The size is limited, not masked: 0x400 draws 1023 wide.
    const uint32_t fw = words[2] & 0xFFFF, fh = words[2] >> 16;
    // Both halves are unsigned 16-bit fields, so the limits leave 0 to 1023 for the width and 0 to
    // 511 for the height.
    int32_t w = int32_t(fw > 1023 ? 1023 : fw), h = int32_t(fh > 511 ? 511 : fh);
    Place p = screen_position();
    if (ws_mode() != 0 && gp0_split_divider(p.x, p.y, p.x + w, p.y + h, words[0])) return;
    // Looks for a fill that spans the picture from top to bottom in a wide frame that isn't 2D.
    // Bit 26 is the sign of the 11-bit y, so a rectangle that starts above the screen counts like
    // one at y 0.
    if (ws_mode() == 2 && !ws_frame_is_2d(0) && (p.y == 0 || (words[1] & 1u << 26)) &&
        p.y + h >= gpu_visible_height()) {
        // gp0_widen_over_margins gets the edges with the offset added. The offset comes off again
        // afterwards, because the slot and HUD steps below work on screen x and draw_flat adds it
        // once more.
        int32_t x0 = p.x + g.offset_x, x1 = x0 + w;
        gp0_widen_over_margins(&x0, &x1);
        p.x = x0 - g.offset_x;
        w = x1 - x0;
    }
    // The call may move x through the pointer and returns the width to use. The HUD shift has to
    // follow, since it is worked out from the new x and width.
    w = ws_capture_slot_rect(&p.x, w);
    p.x += ws_hud_shift(p.x, w);
    draw_flat(opcode, p.x, p.y, w, h, true);
}

void fixed_rect(uint32_t opcode, int32_t n) {
    Place p = screen_position();
    int32_t w = n;
    if (n == 1) {
        // A dot moves with the squeeze about column 160 but keeps its width of 1, so it can't
        // shrink to nothing.
        if (gpu_capture_squeezed()) p.x = ws_squash_about(p.x, 160);
    } else if (n == 8) {
        if (gpu_capture_squeezed()) w = ws_capture_slot_rect(&p.x, n);
    } else {
        // The 16x16 size reaches this call whether or not the capture is squeezed. It also takes
        // no HUD shift and skips the area test below, unlike the two smaller sizes.
        w = ws_capture_slot_rect(&p.x, n);
    }
    if (n != 16) p.x += ws_hud_shift(p.x, w);
    draw_flat(opcode, p.x, p.y, w, n, n != 16);
}

struct Texel {
    int u, v, clut_x, clut_y;
};

// The third command word holds u in its low byte, v in the next and the CLUT in the upper half. It
// is read at call time, so a CLUT that variable_sprite has swapped into the word is the one
// decoded here.
Texel texel_word() {
    const uint32_t word = gpu_state.cmd_words[2];
    const uint32_t clut = word >> 16;
    return {int(word & 0xFF), int((word >> 8) & 0xFF), gpu_clut_x(clut), gpu_clut_y(clut)};
}

void set_sprite_colour(uint32_t opcode) {
    const uint32_t c = gpu_state.cmd_words[0];
    renderer_set_color(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), int(opcode & 1));
    renderer_set_semi_transparency((opcode >> 1) & 1, gpu_state.semi_mode);
}

void take_tilt() {
    float left, right;
    if (ws_take_text_tilt(&left, &right)) renderer_set_object_tilt(left, right);
}

// 1x1, 8x8 and 16x16 sprites.
void fixed_sprite(uint32_t opcode, int32_t n) {
    const GpuState& g = gpu_state;
    Place p = screen_position();
    int32_t h = n;
    const int32_t squashed = ws_squash_rect(&p.x, &p.y, n, &h);
    // A positive result is the squeezed width. Otherwise the sprite keeps n by n, and h is set
    // back because the call had a pointer to it.
    const int32_t w = squashed > 0 ? squashed : n;
    if (squashed <= 0) h = n;
    // The shift is computed from x before the offset goes in and from the nominal size n, not the
    // squeezed width.
    p.x += ws_hud_shift(p.x, n) + g.offset_x;
    p.y += g.offset_y;
    if (n != 1 && gpu_rect_outside_draw_area(p.x, p.y, w, h)) return;
    set_sprite_colour(opcode);
    take_tilt();
    const Texel t = texel_word();
    const int page = gp0_draw_mode_texpage(), flip = gp0_draw_mode_flip();
    // An unchanged size takes the plain sprite call. A squeezed one passes explicit texel ends, so
    // an 8x8 sprite drawn 6 wide still spans all 8 texels from u to u + 8.
    if (w == n && h == n)
        renderer_draw_sprite(p.x, p.y, n, n, t.u, t.v, t.clut_x, t.clut_y, page, flip);
    else
        renderer_draw_sprite_uv(p.x, p.y, w, h, t.u, t.v, t.u + n, t.v + n, t.clut_x, t.clut_y, page, flip);
}

// Mode 2: a variable sprite the renderers count as backdrop is stretched over the wide
// picture, sampling its own texels.
bool stretched_backdrop(int32_t* x, int32_t* w) {
    if (ws_mode() != 2 || !gpu_prim_is_backdrop()) return false;
    return ws_stretch_backdrop_span(x, w) != 0;
}

// A sky sprite of the sprite cache squeezed about the screen centre; its side keeps an
// edge when the squeeze leaves nothing. False drops the sprite.
bool squeeze_sky_sprite(int32_t side, int32_t* x, int32_t* w) {
    // Both edges are squeezed and the width is their difference, rather than scaling the width by
    // itself.
    const int32_t c = ws_display_width() / 2;
    const int32_t left = ws_squash_about(*x, c), right = ws_squash_about(*x + *w, c);
    if (right - left >= 1) {
        *x = left;
        *w = right - left;
        return true;
    }
    // The squeeze left less than one pixel. With both edges at 100, side 1 gives x 100 and side 2
    // gives x 99, each 1 wide; with another side the caller drops the sprite.
    if (side != 1 && side != 2) return false;
    *x = side == 1 ? left : right - 1;
    *w = 1;
    return true;
}

// The pose of a sky sprite: the view's pitch (sine, cosine and the angle itself, 0 when
// it is not finite) and the squeeze its width took (den'/num').
bool sky_pose(float out[8]) {
    int num = 1, den = 1;
    ws_squash_ratio(&num, &den);
    // Guards the division below. On failure out stays unwritten, and draw_variable sends no pose
    // because it tests the result first.
    if (num <= 0 || den <= 0) return false;
    double pitch = gpu_view_pitch();
    if (!std::isfinite(pitch)) pitch = 0.0;
    const float pose[8] = {float(std::sin(pitch)), float(std::cos(pitch)), float(pitch), float(den) / float(num),
                           0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i) out[i] = pose[i];
    return true;
}

void draw_overlay_quad(const Texel& t) {
    const GpuState& g = gpu_state;
    int left = HUD_TEXT_COL, right = HUD_TEXT_COL + HUD_TEXT_COLS;
    // In a squeezed capture the two edges are scaled by den/num about column 160, with num / 2
    // added to round to nearest. For num 4 and den 3, left is 160 - 305 / 4 = 84 and right is 320
    // / 4 + 160 = 240.
    if (gpu_capture_squeezed()) {
        int num, den;
        ws_squash_ratio(&num, &den);
        left = 160 - (101 * den + num / 2) / num;
        right = (num / 2 + 106 * den) / num + 160;
    }
    renderer_draw_sprite_uv(left + g.offset_x, g.offset_y + HUD_TEXT_ROW, right - left, HUD_TEXT_ROWS, 0, 0,
                            HUD_TEXT_COLS, HUD_TEXT_ROWS, t.clut_x, t.clut_y, 264, 0);
}

// The draw of a variable sprite with the words as they stand (the sprite table may have
// changed the CLUT and height).
void draw_variable(uint32_t opcode) {
    const GpuState& g = gpu_state;
    const uint32_t* words = g.cmd_words;
    // These sizes are masked, unlike those of variable_rect: a width field of 0x400 becomes 0
    // here, where the plain rectangle limits it to 1023.
    const int32_t w = int32_t(words[3] & 0x3FF), h = int32_t((words[3] >> 16) & 0x1FF);
    const Texel t = texel_word();
    Place p = screen_position();
    // Asked with the position and size as the command gave them, before any transform below
    // changes them. A nonzero part also skips the slot step in a squeezed capture.
    const int part = gpu_hud_overlay_sprite(p.x, p.y, w, h, t.clut_x, t.clut_y);

    int32_t dw = w, dh = h, side = 0;
    int32_t base, period, step;
    gpu_sky_sprite_depth(&base, &period, &step);
    const bool sky = period > 0 && step > 0 && gpu_precise_cache_on();
    bool scaled = false, posed = false;
    float pose[8];
    // One of three horizontal treatments applies: the capture slot, the sky squeeze or the
    // ordinary squash. The cache lookup in the second test also fills side, which
    // squeeze_sky_sprite needs.
    if (gpu_capture_squeezed()) {
        if (!part) dw = ws_capture_slot_rect(&p.x, w);
    } else if ((gpu_meta_squash_active() || sky) && gpu_sprite_cache_lookup(&side)) {
        if (!squeeze_sky_sprite(side, &p.x, &dw)) return;
        posed = period > 0 && step > 0 && sky_pose(pose);
    } else {
        const int32_t squashed = ws_squash_rect(&p.x, &p.y, w, &dh);
        if (squashed > 0) dw = squashed;
        else dh = h;
        scaled = squashed > 0 && ws_squash_rect_scaled();
    }
    const bool stretched = stretched_backdrop(&p.x, &dw);

    p.x += ws_hud_shift(p.x, dw) + g.offset_x;
    p.y += g.offset_y;
    // The last early return. Colour, pose, tilt and HUD hint are set below it, so a sprite outside
    // the drawing area changes none of them.
    if (gpu_rect_outside_draw_area(p.x, p.y, dw, dh)) return;
    set_sprite_colour(opcode);
    const uint32_t colour = words[0] & 0xFFFFFF;
    const int page = gp0_draw_mode_texpage(), flip = gp0_draw_mode_flip();
    if ((opcode >> 1) & 1)
        ddgi_accumulate_flash_sprite(p.x, p.y, dw, dh, t.u, t.v, t.u + w, t.v + h, int(words[2] >> 16), page, colour,
                                     int(opcode & 1), 1.0f);
    if (posed) renderer_set_object_pose(pose);
    take_tilt();

    // A raw sprite ignores its colour, so neutral 0x808080 stands in and counts as bright.
    // Otherwise one channel of 64 or more is enough: 0x000040 is bright, 0x3F3F3F is not.
    const uint32_t c = (opcode & 1) ? 0x808080u : colour;
    const bool bright = (c & 0xFF) >= 64 || ((c >> 8) & 0xFF) >= 64 || ((c >> 16) & 0xFF) >= 64;
    gpu_set_prim_hud_hint(gpu_compute_hud_hint(dw, dh, t.u, t.v, t.clut_x, t.clut_y, scaled, bright));
    // A stretched backdrop takes the path with explicit texel ends even if its size came out
    // unchanged.
    if (dw == w && dh == h && !stretched)
        renderer_draw_sprite(p.x, p.y, w, h, t.u, t.v, t.clut_x, t.clut_y, page, flip);
    else
        renderer_draw_sprite_uv(p.x, p.y, dw, dh, t.u, t.v, t.u + w, t.v + h, t.clut_x, t.clut_y, page, flip);
    // Cleared straight after the draw, so the overlay quad below is not drawn under this sprite's
    // hint.
    gpu_set_prim_hud_hint(0);
    if (part && gpu_hud_overlay_part_drawn(part)) draw_overlay_quad(t);
}

float sky_depth(int32_t x) {
    int32_t base, period, step;
    gpu_sky_sprite_depth(&base, &period, &step);
    if (period <= 0 || step <= 0) return 0.0f;
    // Adding the period before the second remainder keeps a negative x in range. With base 0,
    // period 256 and step 64, x -10 wraps to 246, and 246 / 64 + 1 gives 4. The + 1 keeps 0 free
    // to mean no depth.
    return float(((period + (x + base) % period) % period) / step + 1);
}

// The variable sprite: its depth and CLUT come from the frame's sprite table when the
// game's display-list hook recorded its builder.
void variable_sprite(uint32_t opcode) {
    GpuState& g = gpu_state;
    uint32_t* words = g.cmd_words;
    const Place p = screen_position();
    const float depth = sky_depth(p.x);
    // The key is the offset of the word just before the packet. Address 0xFFFFFFFF means there is
    // none and gives key 0, which takes the plain path below.
    const uint32_t key = g.cmd_packet_address == 0xFFFFFFFFu ? 0 : mem_dma_word_offset(g.cmd_packet_address - 4);
    GpuSpriteGroup group;
    if (key == 0 || !gpu_sprite_group_pick_group(key, words, &group)) {
        renderer_set_sprite_depth(0.0f);
        draw_variable(opcode);
        return;
    }
    const int32_t h = int32_t((words[3] >> 16) & 0x1FF);
    // The depth is negated when the sprite's bottom edge lies on the group's row, as with y 40,
    // height 20 and row 60. A row of 0 or less leaves the sign alone.
    renderer_set_sprite_depth(group.row > 0 && group.row == p.y + h ? -depth : depth);
    gpu_coverage_note_builder(key);
    gpu_set_sprite_tagged(group.kind == 11);
    int32_t value = 0;
    const int answer = gpu_sprite_cache_lookup(&value);
    gpu_sprite_cache_publish(answer, value);
    const uint32_t word2 = words[2], word3 = words[3];
    // Replaces only the CLUT half; u and v in the low half stay.
    words[2] = (word2 & 0xFFFF) | group.texture << 16;
    // Adds a row to a short sprite whose end meets the last row of the drawing area. With y 200,
    // height 39, no offset and area_y2 239 it covers rows 200 to 238, and the extra row fills 239.
    // The limit of 60 keeps the sum well inside the 9-bit height field.
    if (p.y + h + g.offset_y == g.area_y2 && group.min_y < p.y && h < 60) words[3] += 1u << 16;
    draw_variable(opcode);
    renderer_set_sprite_depth(0.0f);
    // The command words are shared state, so the edits are undone here. draw_variable can return
    // early, which is why the clean-up sits in its caller.
    words[2] = word2;
    words[3] = word3;
    gpu_set_sprite_tagged(0);
    gpu_sprite_cache_unpublish();
}

}  // namespace

// Packs the draw mode in the layout of a texpage word. With texpage_x 5, texpage_y 1, semi_mode 2
// and tex_depth 1 the result is 5 + 16 + 64 + 128 = 213.
int gp0_draw_mode_texpage(void) {
    const GpuState& g = gpu_state;
    return g.texpage_x | g.texpage_y << 4 | g.semi_mode << 5 | g.tex_depth << 7;
}

int gp0_draw_mode_flip(void) {
    const GpuState& g = gpu_state;
    return (g.rect_flip_x ? RENDERER_FLIP_X : 0) | (g.rect_flip_y ? RENDERER_FLIP_Y : 0);
}

void gp0_rectangle(uint32_t opcode) {
    static const int32_t kSize[4] = {0, 1, 8, 16};
    // Size 0 marks the variable form, whose size comes from the command words. Opcode 0x75, for
    // example, has size bits 2 and the texture bit set, so it goes to fixed_sprite with n 8.
    const int32_t n = kSize[(opcode >> 3) & 3];
    const bool textured = opcode & 0x04;
    if (n == 0)
        textured ? variable_sprite(opcode) : variable_rect(opcode);
    else
        textured ? fixed_sprite(opcode, n) : fixed_rect(opcode, n);
}
