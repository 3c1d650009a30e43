// Triangles and quads (GP0 0x20-0x3F): decode, size test, offset, draw-area test and
// the renderer calls. Quads are the triangles (P0, P1, P2) and (P2, P1, P3).
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/port/gp0_handlers.h"
#include "gpu/port/gpu_decode.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/port/quad_capture.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_transforms.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_transfer.h"

namespace {

struct Polygon {
    int n;
    bool shaded, textured, semi, raw;
    int32_t xs[4], ys[4];
    uint32_t colors[4];  // 24-bit
    int us[4], vs[4];
    int clut_x, clut_y, texpage;
    bool half_ok[2];
};

constexpr int kHalves[2][3] = {{0, 1, 2}, {2, 1, 3}};

void decode(uint32_t opcode, Polygon& p) {
    const uint32_t* w = gpu_state.cmd_words;
    p.n = (opcode & 0x08) ? 4 : 3;
    p.shaded = opcode & 0x10;
    p.textured = opcode & 0x04;
    p.semi = opcode & 0x02;
    p.raw = opcode & 0x01;
    int idx = 1;
    uint32_t clut = 0, page = 0;
    for (int i = 0; i < p.n; ++i) {
        p.colors[i] = (p.shaded && i > 0 ? w[idx++] : w[0]) & 0xFFFFFF;
        const uint32_t vertex = w[idx++];
        p.xs[i] = gpu_vertex_x(vertex);
        p.ys[i] = gpu_vertex_y(vertex);
        p.us[i] = p.vs[i] = 0;
        if (p.textured) {
            const uint32_t uv = w[idx++];
            p.us[i] = (int)(uv & 0xFF);
            p.vs[i] = (int)((uv >> 8) & 0xFF);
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
    GpuState& g = gpu_state;
    g.texpage_x = page & 0xF;
    g.texpage_y = (page >> 4) & 1;
    g.semi_mode = (page >> 5) & 3;
    g.tex_depth = (page >> 7) & 3;
}

bool axis_aligned(const Polygon& p) {
    return p.xs[0] == p.xs[2] && p.xs[1] == p.xs[3] && p.ys[0] == p.ys[1] && p.ys[2] == p.ys[3];
}

// A mono quad that covers the whole display is one rectangle.
bool covers_display(const Polygon& p) {
    int width = gpu_display_width();
    if (width <= 0) width = 320;
    int height = gpu_visible_height();
    if (height <= 0) height = 240;
    return axis_aligned(p) && p.xs[0] <= 0 && p.xs[1] >= width && p.ys[0] <= 0 &&
           p.ys[2] >= height && p.xs[0] < p.xs[1] && p.ys[0] < p.ys[2];
}

// An axis-aligned textured quad with axis-aligned texels is drawn as a sprite; the
// rectangle flip is not for polygons.
bool draw_as_sprite(const Polygon& p) {
    if (!axis_aligned(p) || p.us[0] != p.us[2] || p.us[1] != p.us[3] || p.vs[0] != p.vs[1] ||
        p.vs[2] != p.vs[3])
        return false;
    const int w = p.xs[1] - p.xs[0], h = p.ys[2] - p.ys[0];
    if (w <= 0 || h <= 0) return false;
    const int tw = p.us[1] - p.us[0], th = p.vs[2] - p.vs[0];
    if (tw == w && th == h)
        renderer_draw_sprite(p.xs[0], p.ys[0], w, h, p.us[0], p.vs[0], p.clut_x, p.clut_y, p.texpage, 0);
    else
        renderer_draw_sprite_uv(p.xs[0], p.ys[0], w, h, p.us[0], p.vs[0], p.us[1], p.vs[2], p.clut_x, p.clut_y,
                                p.texpage, 0);
    return true;
}

void draw_triangle(const Polygon& p, const int* v) {
    const int a = v[0], b = v[1], c = v[2];
    renderer_set_perspective_w(0, 0.0f, 0.0f, 0.0f);
    if (p.textured && p.shaded) {
        renderer_draw_shaded_textured_triangle(p.xs[a], p.ys[a], p.us[a], p.vs[a], p.colors[a],
                                               p.xs[b], p.ys[b], p.us[b], p.vs[b], p.colors[b],
                                               p.xs[c], p.ys[c], p.us[c], p.vs[c], p.colors[c],
                                               p.clut_x, p.clut_y, p.texpage, p.raw);
    } else if (p.textured) {
        renderer_draw_textured_triangle(p.xs[a], p.ys[a], p.us[a], p.vs[a], p.xs[b], p.ys[b],
                                        p.us[b], p.vs[b], p.xs[c], p.ys[c], p.us[c], p.vs[c],
                                        p.clut_x, p.clut_y, p.texpage);
    } else if (p.shaded) {
        renderer_draw_shaded_triangle(p.xs[a], p.ys[a], gpu_color15(p.colors[a]), p.xs[b], p.ys[b],
                                      gpu_color15(p.colors[b]), p.xs[c], p.ys[c],
                                      gpu_color15(p.colors[c]));
    } else {
        renderer_draw_flat_triangle(p.xs[a], p.ys[a], p.xs[b], p.ys[b], p.xs[c], p.ys[c],
                                    gpu_color15(p.colors[0]));
    }
}

}  // namespace

void gp0_polygon(uint32_t opcode) {
    GpuState& g = gpu_state;
    Polygon p;
    decode(opcode, p);
    if (p.textured) load_texpage(p.texpage);
    if (p.textured && p.n == 4) gpu_precision_note_textured_quad(opcode);
    // Mode 2: a textured full-screen backdrop stretches over the wide picture, other
    // textured quads take the HUD shift (or a capture slot's squash).
    if (p.n == 4 && p.textured && ws_mode() == 2 && !ws_stretch_fullscreen_quad(p.xs, p.ys))
        ws_shift_vertices(p.xs, 4);

    const int halves = p.n == 4 ? 2 : 1;
    bool any = false;
    for (int h = 0; h < halves; ++h) {
        p.half_ok[h] =
            !gpu_triangle_too_large(p.xs, p.ys, kHalves[h][0], kHalves[h][1], kHalves[h][2]);
        any = any || p.half_ok[h];
    }
    if (!any) return;
    const bool mono_quad = p.n == 4 && !p.textured && !p.shaded;
    const uint16_t color15 = gpu_color15(p.colors[0]);
    if (mono_quad && covers_display(p)) {
        renderer_set_semi_transparency(p.semi, g.semi_mode);
        renderer_draw_rect(p.xs[0] + g.offset_x, p.ys[0] + g.offset_y, p.xs[1] - p.xs[0],
                           p.ys[2] - p.ys[0], color15);
        return;
    }

    for (int i = 0; i < p.n; ++i) {
        p.xs[i] += g.offset_x;
        p.ys[i] += g.offset_y;
    }
    if (gpu_prim_outside_draw_area(p.xs, p.ys, p.n)) return;
    if (p.n == 4 && p.shaded && !p.textured) gpu_quad_capture_note(p.xs, p.ys, p.colors);
    if (p.textured && !p.shaded)
        renderer_set_color((int)(p.colors[0] & 0xFF), (int)((p.colors[0] >> 8) & 0xFF),
                           (int)((p.colors[0] >> 16) & 0xFF), p.raw);
    renderer_set_semi_transparency(p.semi, g.semi_mode);

    if (mono_quad && p.semi && axis_aligned(p)) {
        int min_x = p.xs[0], max_x = p.xs[0], min_y = p.ys[0], max_y = p.ys[0];
        for (int i = 1; i < 4; ++i) {
            min_x = p.xs[i] < min_x ? p.xs[i] : min_x;
            max_x = p.xs[i] > max_x ? p.xs[i] : max_x;
            min_y = p.ys[i] < min_y ? p.ys[i] : min_y;
            max_y = p.ys[i] > max_y ? p.ys[i] : max_y;
        }
        renderer_draw_rect(min_x, min_y, max_x - min_x, max_y - min_y, color15);
        return;
    }
    if (p.n == 4 && p.textured && !p.shaded && draw_as_sprite(p)) return;
    if (p.textured) renderer_set_draw_band(GPU_BAND_MINUS_INF, GPU_BAND_PLUS_INF, 2);
    for (int h = 0; h < halves; ++h)
        if (p.half_ok[h]) draw_triangle(p, kHalves[h]);
}
