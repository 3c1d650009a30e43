// The GP0 executor: one switch over the opcode byte, the drawing-environment commands,
// lines, and the draw-area and size tests every primitive goes through.
#include "core/report/picture_events.h"
#include "gpu/gpu.h"
#include "gpu/gpu_queries.h"
#include "gpu/gpu_state.h"
#include "gpu/gpu_time.h"
#include "gpu/meta/gpu_coverage.h"
#include "gpu/meta/gpu_hud_overlay.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "gpu/port/gp0_handlers.h"
#include "gpu/port/gpu_decode.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_transfer.h"
#include "gpu/display/gpu_display.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_squash.h"
#include "gpu/wide/ws_transforms.h"

namespace {

// Runs a command that the port has gathered in gpu_state.cmd_words. Environment commands decode
// their word into gpu_state and pass the values the renderer keeps on to it; later primitives read
// the same fields for their offset, blend mode and clipping. Polygons, rectangles and transfers go
// to their own handlers, while lines are drawn here. The area test expects coordinates with the
// draw offset added, whereas the triangle size test only compares differences between vertices.
int abs32(int32_t v) { return v < 0 ? -v : v; }

// Only dither is sent to the renderer here. The semi mode waits in gpu_state and goes along with
// each primitive, so a textured polygon can replace it in between. Word 0xE1000245 sets page x 5,
// semi mode 2 and dither 1.
void set_draw_mode(uint32_t word) {
    GpuState& g = gpu_state;
    g.texpage_x = (int32_t)(word & 0xF);
    g.texpage_y = (int32_t)((word >> 4) & 1);
    g.semi_mode = (int32_t)((word >> 5) & 3);
    g.tex_depth = (int32_t)((word >> 7) & 3);
    g.dither = (int32_t)((word >> 9) & 1);
    g.draw_to_display = (int32_t)((word >> 10) & 1);
    g.texture_disable = (int32_t)((word >> 11) & 1);
    g.rect_flip_x = (int32_t)((word >> 12) & 1);
    g.rect_flip_y = (int32_t)((word >> 13) & 1);
    renderer_set_dither(g.dither);
}

// The y offsets of the frame: lowest, highest and how many were set.
struct OffsetY {
    uint32_t frame = 0xFFFFFFFFu;
    GpuOffsetYStats stats{};
};
OffsetY offset_y;

void note_offset_y(int32_t y) {
    const uint32_t now = gpu_time()->frame_number();
    GpuOffsetYStats& s = offset_y.stats;
    if (now != offset_y.frame) {
        offset_y.frame = now;
        // The first offset of a frame seeds both ends, and the count starts at 0 because the
        // increment below adds this one.
        s = GpuOffsetYStats{y, y, 0};
    }
    if (y < s.min) s.min = y;
    if (y > s.max) s.max = y;
    ++s.count;
}

// A new draw area: split-view tracking, the renderer, then the wide target.
void hand_draw_area(bool start) {
    // Each corner comes in its own command, so after 0xE3 alone the renderer has the new top left
    // with the old bottom right until 0xE4 arrives.
    const GpuState& g = gpu_state;
    ws_note_draw_area();
    renderer_set_draw_area(g.area_x1, g.area_y1, g.area_x2, g.area_y2);
    if (start) {
        gpu_hud_boxes_draw_area_start();
        ws_apply_wide_target();
        gpu_hud_overlay_note_draw_area_start();
        gpu_hud_text_overlay_check_draw_area();
    } else {
        gpu_hud_text_overlay_check_draw_area();
        ws_apply_wide_target();
    }
}

void environment(uint32_t opcode, uint32_t word) {
    GpuState& g = gpu_state;
    switch (opcode) {
    case 0xE1: set_draw_mode(word); break;
    case 0xE2:
        g.texture_window = word & 0xFFFFF;
        renderer_set_texture_window(g.texture_window);
        break;
    case 0xE3:
        g.area_x1 = (int32_t)(word & 0x3FF);
        g.area_y1 = (int32_t)((word >> 10) & 0x3FF);
        hand_draw_area(true);
        gpu_capture_note_draw_area(g.area_x1, g.area_y1);
        debug_display_ring_push(DISPLAY_EV_DRAW_AREA, uint32_t(g.area_x1), uint32_t(g.area_y1));
        break;
    case 0xE4:
        g.area_x2 = (int32_t)(word & 0x3FF);
        g.area_y2 = (int32_t)((word >> 10) & 0x3FF);
        hand_draw_area(false);
        break;
    case 0xE5: {
        // Two signed 11-bit fields, so 0x7F0 in the low one means -16.
        const int32_t x = gpu_sign11(word), y = gpu_sign11(word >> 11);
        // Compared before the store below, since afterwards the old offset is gone. The y
        // statistics count every 0xE5, changed or not.
        const bool changed = x != g.offset_x || y != g.offset_y;
        g.offset_x = x;
        g.offset_y = y;
        if (changed) gpu_coverage_dump_step();
        note_offset_y(y);
        renderer_set_draw_offset(x, y);
        break;
    }
    case 0xE6:
        g.set_mask = (int32_t)(word & 1);
        g.check_mask = (int32_t)((word >> 1) & 1);
        renderer_set_mask(g.set_mask, g.check_mask);
        break;
    default: break;
    }
}

void line(uint32_t opcode) {
    const GpuState& g = gpu_state;
    const uint32_t* w = g.cmd_words;
    const bool shaded = opcode & 0x10;
    const uint32_t v0 = w[1], v1 = shaded ? w[3] : w[2];
    int32_t xs[2] = {gpu_vertex_x(v0), gpu_vertex_x(v1)};
    int32_t ys[2] = {gpu_vertex_y(v0), gpu_vertex_y(v1)};
    // Lengths are tested as the command gives them, before any widescreen change: a horizontal
    // distance of 1023 is drawn, 1024 is dropped whole.
    if (abs32(xs[1] - xs[0]) >= 1024 || abs32(ys[1] - ys[0]) >= 512) return;
    // A vertical flat line may be the split-view divider. It is tested as a box one pixel wide
    // with its y ends sorted, because the line may run upwards.
    if (!shaded && xs[0] == xs[1] && ws_mode() != 0 && ws_is_split_divider(xs[0], ys[0] < ys[1] ? ys[0] : ys[1], xs[0] + 1, ys[0] < ys[1] ? ys[1] : ys[0], 0, 0)) {
        // The divider skips squash and shift and goes to the normal target; the wide target must
        // be applied again afterwards or later primitives would miss it.
        renderer_end_wide_target();
        renderer_set_semi_transparency((w[0] >> 25) & 1, g.semi_mode);
        renderer_draw_line(xs[0] + g.offset_x, ys[0] + g.offset_y, xs[1] + g.offset_x, ys[1] + g.offset_y,
                           gpu_color15(w[0]));
        ws_apply_wide_target();
        return;
    }
    // Squash and shift work on screen coordinates, so they come before the offset; the draw area
    // is in VRAM coordinates, so its test comes after.
    ws_squash_vertices(xs, ys, 2);
    ws_shift_vertices(xs, 2);
    for (int i = 0; i < 2; ++i) {
        xs[i] += g.offset_x;
        ys[i] += g.offset_y;
    }
    if (gpu_prim_outside_draw_area(xs, ys, 2)) return;
    renderer_set_semi_transparency((w[0] >> 25) & 1, g.semi_mode);
    if (shaded)
        renderer_draw_shaded_line(xs[0], ys[0], gpu_color15(w[0]), xs[1], ys[1], gpu_color15(w[2]));
    else
        renderer_draw_line(xs[0], ys[0], xs[1], ys[1], gpu_color15(w[0]));
}

}  // namespace

extern "C" {

void gpu_gp0_execute(uint32_t opcode) {
    const uint32_t word = gpu_state.cmd_words[0];
    switch (opcode & 0xFF) {
    case 0x00 ... 0x01:
    case 0x03 ... 0x1E:
    case 0xE0:
    case 0xE7 ... 0xEF:
    case 0xFF: break;
    case 0x02: gpu_gp0_fill(); break;
    case 0x20 ... 0x3F: gp0_polygon(opcode); break;
    // The polyline codes 0x48-0x4F and 0x58-0x5F are left out because the port draws those word by
    // word and does not dispatch them.
    case 0x40 ... 0x47:
    case 0x50 ... 0x57: line(opcode); break;
    case 0x60 ... 0x7F: gp0_rectangle(opcode); break;
    case 0x80 ... 0x9F: gpu_gp0_copy(); break;
    case 0xA0 ... 0xBF: gpu_gp0_upload_start(); break;
    case 0xC0 ... 0xDF: gpu_gp0_download_start(); break;
    case 0xE1 ... 0xE6: environment(opcode, word); break;
    default:
        // 0x1F (the interrupt request) among them: the run goes on without it.
        gpu_note_bad_command(0, "unimplemented", opcode, word);
        break;
    }
}

// Widescreen widens the area by the mode-2 extra; geometry correction by 8 at a display start.
int gpu_draw_area_extension(void) {
    const GpuState& g = gpu_state;
    const bool wide = ws_mode() == 2 && !ws_frame_is_2d(0);
    int x = 0;
    // The first match decides: an area on the display, then one overlapping the native-wide
    // window, then one whose left edge is a recent display start. Only the last can give an
    // extension outside a wide frame.
    if (wide && ws_draw_area_on_display(&x)) return ws_wide_extra();
    const int nw = gpu_native_wide_width(), nx = gpu_native_wide_left();
    if (wide && nw > 0 && g.area_x2 >= nx && g.area_x1 <= nx + nw - 1) return ws_wide_extra();
    int32_t starts[4];
    const int n = gpu_recent_display_starts(starts);
    for (int i = 0; i < n; ++i)
        if (starts[i] == g.area_x1) return wide ? ws_wide_extra() : (gpu_geometry_correction() ? 8 : 0);
    return 0;
}

int gpu_prim_outside_draw_area(const int32_t* xs, const int32_t* ys, int n) {
    const GpuState& g = gpu_state;
    int32_t min_x = xs[0], max_x = xs[0], min_y = ys[0], max_y = ys[0];
    for (int i = 1; i < n; ++i) {
        if (xs[i] < min_x) min_x = xs[i];
        if (xs[i] > max_x) max_x = xs[i];
        if (ys[i] < min_y) min_y = ys[i];
        if (ys[i] > max_y) max_y = ys[i];
    }
    const int e = gpu_draw_area_extension();
    int32_t left = g.area_x1, right = g.area_x2;
    // Only the sides move, never top or bottom. With area 0 to 319, display width 320 and
    // extension 53, the test runs from -53 to 372; an area already reaching further right keeps
    // its own edge.
    if (e > 0) {
        const int width = ws_display_width();
        left = g.area_x1 - e;
        const int32_t wide_right = g.area_x1 + width - 1 + e;
        right = g.area_x2 > wide_right ? g.area_x2 : wide_right;
    }
    return max_x < left || right < min_x || max_y < g.area_y1 || g.area_y2 < min_y;
}

// Holds the previous frame's figures until the first 0xE5 of a new frame replaces them.
const GpuOffsetYStats* gpu_offset_y_stats(void) { return &offset_y.stats; }

int gpu_rect_outside_draw_area(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return 1;
    // The last covered pixel is x + w - 1, matching the inclusive edges of the area test; an empty
    // rectangle has none and counts as outside.
    const int32_t xs[2] = {x, x + w - 1}, ys[2] = {y, y + h - 1};
    return gpu_prim_outside_draw_area(xs, ys, 2);
}

int gpu_triangle_too_large(const int32_t* xs, const int32_t* ys, int i0, int i1, int i2) {
    const int32_t ax = xs[i0], bx = xs[i1], cx = xs[i2];
    const int32_t ay = ys[i0], by = ys[i1], cy = ys[i2];
    const int32_t min_x = ax < bx ? (ax < cx ? ax : cx) : (bx < cx ? bx : cx);
    const int32_t max_x = ax > bx ? (ax > cx ? ax : cx) : (bx > cx ? bx : cx);
    const int32_t min_y = ay < by ? (ay < cy ? ay : cy) : (by < cy ? by : cy);
    const int32_t max_y = ay > by ? (ay > cy ? ay : cy) : (by > cy ? by : cy);
    // Spans up to 1023 across and 511 down pass. The indexes choose the vertices, so each half of
    // a quad is judged by itself.
    if (max_x - min_x < 1024 && max_y - min_y < 512) return 0;
    // Projection correction in the wide picture draws a triangle the console's clamp
    // stretched, when the precise shadow shows where its vertices really are.
    if (!gpu_projection_correction_state(nullptr) || ws_mode() != 2 || ws_frame_is_2d(0) || ws_wide_extra() <= 0 ||
        gpu_renderer_kind() != RENDERER_KIND_OPENGL)
        return 1;
    const int vertices[3] = {i0, i1, i2};
    return !gpu_precise_clamped_triangle_drawable(xs, ys, vertices);
}

}  // extern "C"
