// Triangles and quads (GP0 0x20-0x3F): decode, size test, the enhancement transforms,
// offset, draw-area test and the untextured renderer calls. Quads are the triangles
// (P0, P1, P2) and (P2, P1, P3).
#include "gpu/port/gp0_polygon.h"

#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "gpu/port/gp0_handlers.h"
#include "gpu/port/gpu_decode.h"
#include "gpu/port/quad_capture.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_squash.h"
#include "gpu/wide/ws_transforms.h"

namespace {

// Turns a polygon command into renderer calls through one Polygon that each step changes in place.
// Its vertices are decoded in screen space, tested for size as given, moved by the widescreen
// transforms, and only then shifted by the draw offset and tested against the draw area. What
// survives becomes a rectangle, a sprite, or one or two triangles. The vertex word indexes stay
// with it so that precise positions can still be looked up after x has changed.
void decode(uint32_t opcode, Polygon& p) {
    const uint32_t* w = gpu_state.cmd_words;
    p.opcode = opcode;
    p.n = (opcode & 0x08) ? 4 : 3;
    p.shaded = opcode & 0x10;
    p.textured = opcode & 0x04;
    p.semi = opcode & 0x02;
    p.raw = opcode & 0x01;
    int idx = 1;
    uint32_t clut = 0, page = 0;
    for (int i = 0; i < p.n; ++i) {
        // The first colour is in the command word; further ones exist only when shaded, each just
        // before its vertex.
        p.colors[i] = (p.shaded && i > 0 ? w[idx++] : w[0]) & 0xFFFFFF;
        p.words[i] = idx;
        const uint32_t vertex = w[idx++];
        p.xs[i] = gpu_vertex_x(vertex);
        p.ys[i] = gpu_vertex_y(vertex);
        p.us[i] = p.vs[i] = 0;
        if (p.textured) {
            const uint32_t uv = w[idx++];
            p.us[i] = (int)(uv & 0xFF);
            p.vs[i] = (int)((uv >> 8) & 0xFF);
            // The upper half of the first texel word is the palette and that of the second is the
            // texpage; those of later vertices are unused here.
            if (i == 0) clut = uv >> 16;
            if (i == 1) page = uv >> 16;
        }
    }
    p.clut_x = gpu_clut_x(clut);
    p.clut_y = gpu_clut_y(clut);
    p.texpage = (int)(page & 0x1FF);
}

// A textured polygon's texpage word replaces the page, semi mode and depth of the draw
// mode; texture disable and dither stay.
void load_texpage(int page) {
    // The change outlasts the polygon: a following line blends with this semi mode, even if the
    // polygon itself is then rejected.
    GpuState& g = gpu_state;
    g.texpage_x = page & 0xF;
    g.texpage_y = (page >> 4) & 1;
    g.semi_mode = (page >> 5) & 3;
    g.tex_depth = (page >> 7) & 3;
}

int display_height() {
    const int h = gpu_visible_height();
    return h > 0 ? h : 240;
}

// A mono quad that covers the whole display is one rectangle.
bool covers_display(const Polygon& p) {
    // Compares screen coordinates, so it must run before the draw offset is added. The final
    // ordering tests keep a mirrored quad from giving a negative size.
    int width = gpu_display_width();
    if (width <= 0) width = 320;
    return polygon_axis_aligned(p) && p.xs[0] <= 0 && p.xs[1] >= width && p.ys[0] <= 0 &&
           p.ys[2] >= display_height() && p.xs[0] < p.xs[1] && p.ys[0] < p.ys[2];
}

bool split_divider(const Polygon& p) {
    return polygon_axis_aligned(p) && gp0_split_divider(p.xs[0], p.ys[0], p.xs[1], p.ys[2], p.colors[0]);
}

void draw_covering_rect(const Polygon& p) {
    const GpuState& g = gpu_state;
    int32_t x0 = p.xs[0] + g.offset_x, x1 = p.xs[1] + g.offset_x;
    gp0_widen_over_margins(&x0, &x1);
    renderer_set_semi_transparency(p.semi, g.semi_mode);
    renderer_draw_rect(x0, p.ys[0] + g.offset_y, x1 - x0, p.ys[2] - p.ys[0], gpu_color15(p.colors[0]));
}

// The enhancement transforms on screen x, in each polygon type's order; false when the
// quad was drawn here (a covering mono quad).
bool transform(Polygon& p) {
    if (ws_mode() == 0) {
        if (p.n == 4 && !p.textured && !p.shaded && covers_display(p)) {
            draw_covering_rect(p);
            return false;
        }
        return true;
    }
    if (p.n == 3) {
        ws_squash_vertices(p.xs, p.ys, 3);
        ws_shift_vertices(p.xs, 3);
        return true;
    }
    if (p.textured && p.shaded) {
        ws_squash_quad(p.xs, p.ys);
    } else if (p.textured) {
        // With a packet anchor all four x values are squashed about it first, and the box, quad
        // and full-screen steps then work on the result.
        int32_t a;
        if (ws_anchor_from_packet_cache(&a))
            for (int32_t& x : p.xs) x = ws_squash_about(x, a);
        ws_box_squash_quad(p.xs, p.ys);
        ws_squash_quad(p.xs, p.ys);
        ws_stretch_fullscreen_quad(p.xs, p.ys);
    } else {
        ws_squash_quad(p.xs, p.ys);
        if (!p.shaded) {
            // Tested after the squash, so a quad that no longer spans the display goes on through
            // the remaining steps.
            if (covers_display(p)) {
                draw_covering_rect(p);
                return false;
            }
            ws_box_squash_quad(p.xs, p.ys);
        }
        ws_stretch_fullscreen_quad(p.xs, p.ys);
    }
    ws_shift_vertices(p.xs, 4);
    return true;
}

void draw_untextured(const Polygon& p, const int* v) {
    const int a = v[0], b = v[1], c = v[2];
    // Clears any perspective left by an earlier textured triangle before this one is drawn.
    renderer_set_perspective_w(0, 0.0f, 0.0f, 0.0f);
    if (p.shaded)
        renderer_draw_shaded_triangle(p.xs[a], p.ys[a], gpu_color15(p.colors[a]), p.xs[b], p.ys[b],
                                      gpu_color15(p.colors[b]), p.xs[c], p.ys[c], gpu_color15(p.colors[c]));
    else
        renderer_draw_flat_triangle(p.xs[a], p.ys[a], p.xs[b], p.ys[b], p.xs[c], p.ys[c], gpu_color15(p.colors[0]));
}

// Untextured polygons: metadata once, then per drawn triangle.
void draw_untextured_polygon(Polygon& p, int halves) {
    int32_t x16[4], y16[4];
    int drawn = 0;
    for (int h = 0; h < halves; ++h) drawn += p.half_ok[h];
    // One lookup serves both halves and is told how many will be drawn; each half then picks its
    // own three vertices from x16 and y16.
    const int found = gpu_precise_vertices(p.words, p.n, drawn, p.xs, p.ys, x16, y16);
    if (gpu_precise_cache_on()) gpu_count_geometry_polygon(found);
    for (int h = 0; h < halves; ++h) {
        if (!p.half_ok[h]) continue;
        gpu_emit_vertex_metadata(found, x16, y16, kHalves[h][0], kHalves[h][1], kHalves[h][2]);
        draw_untextured(p, kHalves[h]);
    }
}

// Both halves of a shaded textured quad fail the size test: it is drawn anyway when it
// is opaque and the precise metadata will carry it.
bool keep_oversized(const Polygon& p) {
    return p.n == 4 && p.textured && p.shaded && !p.semi && renderer_has_draw_band() && gpu_precise_cache_on() &&
           gpu_precision_frame_eligible();
}

}  // namespace

bool gp0_split_divider(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
    const GpuState& g = gpu_state;
    // The test takes screen coordinates and the drawing adds the offset, so callers must pass them
    // without it.
    if (!ws_is_split_divider(x0, y0, x1, y1, 0, 0)) return false;
    renderer_end_wide_target();
    renderer_set_semi_transparency(0, g.semi_mode);
    renderer_draw_rect(x0 + g.offset_x, y0 + g.offset_y, x1 - x0, y1 - y0, gpu_color15(colour));
    ws_apply_wide_target();
    return true;
}

void gp0_widen_over_margins(int32_t* x0, int32_t* x1) {
    const int e = ws_wide_extra_if_wide(), nw = gpu_native_wide_width();
    if (e <= 0 || nw <= 0) return;
    const int nx = gpu_native_wide_left();
    // The right edge need only reach the unwidened width. With window left 0, window width 426 and
    // extension 53 the limit is 320, and a box from 0 to 320 becomes -53 to 373.
    if (*x0 <= nx && *x1 >= nx + nw - 2 * e) {
        *x0 -= e;
        *x1 += e;
    }
}

// Reads the fourth vertex, so it is only meaningful for quads; callers check n or the quad type
// first.
bool polygon_axis_aligned(const Polygon& p) {
    return p.xs[0] == p.xs[2] && p.xs[1] == p.xs[3] && p.ys[0] == p.ys[1] && p.ys[2] == p.ys[3];
}

void gp0_polygon(uint32_t opcode) {
    GpuState& g = gpu_state;
    Polygon p;
    decode(opcode, p);
    // Done before any rejection, so that the draw mode changes even when nothing is drawn.
    if (p.textured) load_texpage(p.texpage);
    const bool mono_quad = p.n == 4 && !p.textured && !p.shaded;
    if (mono_quad && ws_mode() != 0 && split_divider(p)) return;

    const int halves = p.n == 4 ? 2 : 1;
    bool any = false;
    for (int h = 0; h < halves; ++h) {
        // A quad is dropped only when both halves fail; if one passes, the drawing steps skip the
        // other through half_ok.
        p.half_ok[h] = !gpu_triangle_too_large(p.xs, p.ys, kHalves[h][0], kHalves[h][1], kHalves[h][2]);
        any = any || p.half_ok[h];
    }
    const bool forced = !any && keep_oversized(p);
    if (!any && !forced) return;
    if (!transform(p)) return;

    // From here on the coordinates are VRAM positions; steps that compare with the display must
    // come earlier.
    for (int i = 0; i < p.n; ++i) {
        p.xs[i] += g.offset_x;
        p.ys[i] += g.offset_y;
    }
    // Alignment is judged after the transforms, because they can change it.
    const bool candidate = p.n == 4 && p.textured && !p.shaded && polygon_axis_aligned(p);
    if (gpu_prim_outside_draw_area(p.xs, p.ys, p.n) && !(candidate && polygon_keep_rejected_sprite())) return;
    if (p.n == 4 && p.shaded && !p.textured) gpu_quad_capture_note(p.xs, p.ys, p.colors);
    if (p.textured && !p.shaded)
        gpu_prim_colour_blend(p.colors[0], !p.raw, p.semi);
    else
        renderer_set_semi_transparency(p.semi, g.semi_mode);

    // One rectangle blends its area once, with no diagonal shared between two triangles.
    if (mono_quad && p.semi && polygon_axis_aligned(p)) {
        // Corners may come in any order: x values 100, 20, 100, 20 give left 20 and width 80.
        int min_x = p.xs[0], max_x = p.xs[0], min_y = p.ys[0], max_y = p.ys[0];
        for (int i = 1; i < 4; ++i) {
            min_x = p.xs[i] < min_x ? p.xs[i] : min_x;
            max_x = p.xs[i] > max_x ? p.xs[i] : max_x;
            min_y = p.ys[i] < min_y ? p.ys[i] : min_y;
            max_y = p.ys[i] > max_y ? p.ys[i] : max_y;
        }
        renderer_draw_rect(min_x, min_y, max_x - min_x, max_y - min_y, gpu_color15(p.colors[0]));
        return;
    }
    if (candidate && polygon_textured_sprite(p)) return;
    if (p.textured)
        polygon_draw_textured(p, halves, forced);
    else
        draw_untextured_polygon(p, halves);
}
