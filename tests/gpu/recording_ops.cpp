/*
 * Supplies two renderer tables that draw nothing: their drawing and state-setting slots append
 * text to one shared list, and their queries return fixed or remembered values. make() fills the
 * base table and make_metadata() copies it and adds slots, so calls through either table land in
 * the same list in call order. A test makes a table current, feeds the GPU and compares the list,
 * which grows until it is cleared through recorded_calls().
 */
#include "recording_ops.h"

#include <cmath>
#include <initializer_list>

namespace gpu_test {
namespace {

// At namespace scope because the slots are lambdas without captures, which can reach only objects
// with static storage.
std::vector<std::string> calls;

// Joins name and arguments with single spaces, in decimal: rec("set_mask", {1, 0}) adds "set_mask
// 1 0". The braces refuse narrowing, so float and uint64_t values need a cast or rounding at the
// call, while int, uint16_t and uint32_t widen without loss.
void rec(const char* name, std::initializer_list<long long> args) {
    std::string line = name;
    for (long long a : args) line += " " + std::to_string(a);
    calls.push_back(line);
}

// Shared by both tables: set_draw_area stores it and get_draw_area hands it back. It starts as the
// whole 1024 by 512 VRAM, corners inclusive, and clearing the recorded calls does not reset it.
int draw_x1 = 0, draw_y1 = 0, draw_x2 = 1023, draw_y2 = 511;

RendererOps make() {
    RendererOps t{};
    t.name = "recording";
    t.init = [](uint16_t*) { rec("init", {}); };
    t.set_scale = [](int s) { rec("set_scale", {s}); };
    // Stays 1 whatever set_scale was given, as texture_filter stays 0; the setters leave just
    // their line.
    t.scale = [] { return 1; };
    t.set_texture_filter = [](int m) { rec("set_texture_filter", {m}); };
    t.texture_filter = [] { return 0; };
    t.set_semi_transparency = [](int on, int mode) { rec("set_semi_transparency", {on, mode}); };
    t.set_mask = [](int s, int c) { rec("set_mask", {s, c}); };
    t.set_texture_window = [](uint32_t w) { rec("set_texture_window", {w}); };
    t.set_color = [](int r, int g, int b, int raw) { rec("set_color", {r, g, b, raw}); };
    t.set_draw_band = [](int lo, int hi, int flag) { rec("set_draw_band", {lo, hi, flag}); };
    // The cast drops the fraction, so tags 2.0 and 2.9 both read as 2.
    t.set_sprite_depth = [](float tag) { rec("set_sprite_depth", {(long long)tag}); };
    t.set_perspective_w = [](int on, float w0, float w1, float w2) {
        rec("set_perspective_w", {on, (long long)w0, (long long)w1, (long long)w2});
    };
    t.set_dither = [](int on) { rec("set_dither", {on}); };
    t.fill_rect = [](int x, int y, int w, int h, uint16_t c) { rec("fill_rect", {x, y, w, h, c}); };
    t.copy_rect = [](int a, int b, int c, int d, int w, int h) {
        rec("copy_rect", {a, b, c, d, w, h});
    };
    // The first vertex's x leads here and in the other draw_ slots: drawn_x() in prewalk_test.cpp
    // picks lines that begin with "draw_" and parses their first number as x.
    t.draw_flat_triangle = [](int x0, int y0, int x1, int y1, int x2, int y2, uint16_t c) {
        rec("draw_flat_triangle", {x0, y0, x1, y1, x2, y2, c});
    };
    t.draw_shaded_triangle = [](int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                                int y2, uint16_t c2) {
        rec("draw_shaded_triangle", {x0, y0, c0, x1, y1, c1, x2, y2, c2});
    };
    t.draw_textured_triangle = [](int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                                  int x2, int y2, int u2, int v2, int cx, int cy, int page) {
        rec("draw_textured_triangle",
            {x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, cx, cy, page});
    };
    t.draw_shaded_textured_triangle =
        [](int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1, int v1, uint32_t c1,
           int x2, int y2, int u2, int v2, uint32_t c2, int cx, int cy, int page, int raw) {
            rec("draw_shaded_textured_triangle",
                {x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, cx, cy, page, raw});
        };
    t.draw_rect = [](int x, int y, int w, int h, uint16_t c) { rec("draw_rect", {x, y, w, h, c}); };
    t.draw_sprite = [](int x, int y, int w, int h, int u, int v, int cx, int cy, int page, int flip) {
        rec("draw_sprite", {x, y, w, h, u, v, cx, cy, page, flip});
    };
    t.draw_sprite_uv = [](int x, int y, int w, int h, int u0, int v0, int u1, int v1, int cx, int cy, int page,
                          int flip) {
        rec("draw_sprite_uv", {x, y, w, h, u0, v0, u1, v1, cx, cy, page, flip});
    };
    t.draw_line = [](int x0, int y0, int x1, int y1, uint16_t c) {
        rec("draw_line", {x0, y0, x1, y1, c});
    };
    t.draw_shaded_line = [](int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
        rec("draw_shaded_line", {x0, y0, c0, x1, y1, c1});
    };
    t.render_display = [](uint32_t*, int, int, int, int, int) { return 0; };
    t.render_display_hires = [](uint32_t*, int, int, int, int, int) { return 0; };
    t.vram_write_pixel = [](int x, int y, uint16_t v) { rec("vram_write_pixel", {x, y, v}); };
    // Reads give 0 whatever was written, because the upload and pixel slots store no pixels.
    t.vram_read = [](int, int) -> uint16_t { return 0; };
    t.vram_upload = [](int x, int y, int w, int h, const uint16_t*) {
        rec("vram_upload", {x, y, w, h});
    };
    t.vram_transfer_out = [](int, int, int, int, uint16_t*) {};
    t.set_draw_area = [](int x1, int y1, int x2, int y2) {
        draw_x1 = x1, draw_y1 = y1, draw_x2 = x2, draw_y2 = y2;
        rec("set_draw_area", {x1, y1, x2, y2});
    };
    t.get_draw_area = [](int* x1, int* y1, int* x2, int* y2) {
        *x1 = draw_x1, *y1 = draw_y1, *x2 = draw_x2, *y2 = draw_y2;
    };
    t.set_draw_offset = [](int x, int y) { rec("set_draw_offset", {x, y}); };
    t.end_wide_target = [] { rec("end_wide_target", {}); };
    t.set_transfer_active = [](int on) { rec("set_transfer_active", {on}); };
    return t;
}

const RendererOps table = make();

// The OpenGL-only slots too: per-primitive metadata, tilt and sky.
RendererOps make_metadata() {
    RendererOps t = make();
    t.name = "recording-metadata";
    t.set_prim_class = [](int c) { rec("set_prim_class", {c}); };
    t.set_vertex_depths = [](int kind, float a, float b, float c) {
        rec("set_vertex_depths", {kind, (long long)a, (long long)b, (long long)c});
    };
    // A tag with bit 63 set prints as a negative number after this cast.
    t.set_vertex_tags = [](uint64_t a, uint64_t b, uint64_t c) {
        rec("set_vertex_tags", {(long long)a, (long long)b, (long long)c});
    };
    t.set_precise_xy = [](int on, int x0, int y0, int x1, int y1, int x2, int y2) {
        rec("set_precise_xy", {on, x0, y0, x1, y1, x2, y2});
    };
    // Hundredths with the rest cut off: 0.125 records as 12.
    t.set_object_tilt = [](float a, float b) { rec("set_object_tilt", {(long long)(a * 100), (long long)(b * 100)}); };
    // Floats in thousandths.
    t.set_object_pose = [](const float* v) {
        // Rounded to nearest, halves away from zero: 0.0625 becomes 62.5 and records as 63.
        rec("set_object_pose", {std::lround(v[0] * 1000), std::lround(v[1] * 1000), std::lround(v[2] * 1000),
                                std::lround(v[3] * 1000)});
    };
    // v holds three floats per vertex; the third of each (v[2], v[5], v[8]) is left out of the
    // line.
    t.set_vertex_positions = [](const float* v) {
        rec("set_vertex_positions", {std::lround(v[0]), std::lround(v[1]), std::lround(v[3]), std::lround(v[4]),
                                     std::lround(v[6]), std::lround(v[7])});
    };
    return t;
}

const RendererOps metadata_table = make_metadata();

}  // namespace

std::vector<std::string>& recorded_calls() { return calls; }
const RendererOps* recording_ops() { return &table; }
const RendererOps* recording_ops_with_metadata() { return &metadata_table; }

}  // namespace gpu_test
