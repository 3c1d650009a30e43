// Triangles of the software renderer: a scanline filler with fixed-point edges. Rows run
// from the top vertex to the bottom one, bottom row excluded; spans run from the left
// edge to the right one, right end excluded, so triangles sharing an edge meet without
// gaps or double pixels.
//
// Texture coordinates and colours are planes over the triangle, as on the console:
// constant gradients per triangle in fixed point, evaluated at each pixel from the
// leftmost vertex, and rounded to the nearest whole value. Every pixel's value depends
// on its position alone, not on where its row's span happens to start, so a texture
// mapped one texel a pixel keeps its columns straight from row to row.
#include <math.h>

#include <utility>

#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_internal.h"
#include "gpu/soft/sw_renderer.h"

namespace {

enum class Kind { flat, shaded, textured, shaded_textured };

// The attributes a plane carries: u, v and the three 5-bit colour channels.
enum { kU, kV, kR, kG, kB, kAttributes };

struct Vertex {
    int x, y;
    int a[kAttributes];
};

constexpr int kFraction = 24;
constexpr int64_t kOne = int64_t(1) << kFraction;
constexpr int64_t kHalf = kOne / 2;

int64_t edge_x(int xa, int ya, int xb, int yb, int y) {
    const int64_t dy = yb - ya, dx = xb - xa;
    const int64_t r = dx > 0 ? dy - 1 : (dx < 0 ? -(dy - 1) : 0);
    const int64_t slope = (dx * (int64_t(1) << 32) + r) / dy;
    return (int64_t(xa) * (int64_t(1) << 32) + slope * (y - ya) + (int64_t(1) << 32) - 2048) >> 32;
}

// n / d to the nearest integer, halves away from zero; d is not 0.
int64_t divide_rounded(int64_t n, int64_t d) {
    if (d < 0) n = -n, d = -d;
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

// One attribute as a plane: at pixel (x, y) its value is
// at_origin + dx (x - origin x) + dy (y - origin y), with kFraction bits of fraction and
// half a unit added, so that taking the integer part rounds to the nearest. The sums
// wrap as unsigned: texel coordinates keep only their low bits, and only a degenerate
// sliver of a triangle reaches values that far out.
struct Plane {
    uint64_t at_origin;
    int64_t dx, dy;
};

struct Planes {
    int origin_x, origin_y;
    Plane p[kAttributes];
};

// Gradients from the three vertices, the origin at the leftmost one. Vertex coordinates
// name pixel centres of the native picture; on a target of scale s a pixel's centre lies
// (1 - s) / 2 of a target pixel from its integer position in each axis, so a scaled
// picture repeats each native value over its s x s block.
Planes make_planes(const Vertex in[3], int scale) {
    const int o = (in[1].x < in[0].x) ? (in[2].x < in[1].x ? 2 : 1) : (in[2].x < in[0].x ? 2 : 0);
    const Vertex& v0 = in[o];
    const Vertex& v1 = in[(o + 1) % 3];
    const Vertex& v2 = in[(o + 2) % 3];
    Planes out;
    out.origin_x = v0.x;
    out.origin_y = v0.y;
    const int64_t x1 = v1.x - v0.x, y1 = v1.y - v0.y;
    const int64_t x2 = v2.x - v0.x, y2 = v2.y - v0.y;
    const int64_t area = x1 * y2 - x2 * y1;
    for (int i = 0; i < kAttributes; ++i) {
        const int64_t a1 = v1.a[i] - v0.a[i], a2 = v2.a[i] - v0.a[i];
        Plane& p = out.p[i];
        // A triangle without area has no gradient; its pixels (if any) take one value.
        p.dx = area ? divide_rounded((a1 * y2 - a2 * y1) * kOne, area) : 0;
        p.dy = area ? divide_rounded((a2 * x1 - a1 * x2) * kOne, area) : 0;
        const int64_t centre = (p.dx + p.dy) * (1 - scale) / 2;
        p.at_origin = (uint64_t)((int64_t)v0.a[i] * kOne + kHalf + centre);
    }
    return out;
}

// The plane values at pixel (x, y).
struct Values {
    uint64_t a[kAttributes];
};

Values values_at(const Planes& pl, int x, int y) {
    Values out;
    const uint64_t dx = (uint64_t)(int64_t)(x - pl.origin_x);
    const uint64_t dy = (uint64_t)(int64_t)(y - pl.origin_y);
    for (int i = 0; i < kAttributes; ++i)
        out.a[i] = pl.p[i].at_origin + (uint64_t)pl.p[i].dx * dx + (uint64_t)pl.p[i].dy * dy;
    return out;
}

int64_t whole(uint64_t value) { return (int64_t)value >> kFraction; }
int texel_coord(uint64_t value) { return (int)(whole(value) & 0xFF); }
int channel(uint64_t value) {
    const int64_t c = whole(value);
    return c < 0 ? 0 : (c > 31 ? 31 : (int)c);
}
// The continuous coordinate that filtering samples around (the rounding half taken off).
// Values are taken at pixel centres already, so the sample offset is that of scale 1.
float filter_coord(uint64_t value) {
    return (float)((double)(int64_t)(value - (uint64_t)kHalf) / (double)kOne) + sw_filter_offset(1);
}

struct Draw {
    Kind kind;
    uint16_t color;  // flat
    int clut_x, clut_y, texpage, raw;
};

uint16_t sample(const Draw& d, const Values& at) {
    if (sw.filter)
        return sw_fetch_texel_filtered(filter_coord(at.a[kU]), filter_coord(at.a[kV]), d.texpage, d.clut_x, d.clut_y);
    return sw_fetch_texel(texel_coord(at.a[kU]), texel_coord(at.a[kV]), d.texpage, d.clut_x, d.clut_y);
}

void span(const SwTarget& t, const Draw& d, const Planes& pl, int y, int left, int right) {
    const int x_begin = left > t.clip_x1 ? left : t.clip_x1;
    const int x_end = right < t.clip_x2 + 1 ? right : t.clip_x2 + 1;
    if (x_begin >= x_end) return;
    if (d.kind == Kind::flat) {
        for (int x = x_begin; x < x_end; ++x) sw_plot_flat(t, x, y, d.color);
        return;
    }
    Values at = values_at(pl, x_begin, y);
    for (int x = x_begin; x < x_end; ++x) {
        switch (d.kind) {
        case Kind::flat: break;
        case Kind::shaded:
            sw_plot_flat(t, x, y, (uint16_t)(channel(at.a[kR]) | channel(at.a[kG]) << 5 | channel(at.a[kB]) << 10));
            break;
        case Kind::textured: sw_plot_texel(t, x, y, sample(d, at), sw.mod_r, sw.mod_g, sw.mod_b, sw.raw); break;
        case Kind::shaded_textured:
            sw_plot_texel(t, x, y, sample(d, at), channel(at.a[kR]), channel(at.a[kG]), channel(at.a[kB]), d.raw);
            break;
        }
        for (int i = 0; i < kAttributes; ++i) at.a[i] += (uint64_t)pl.p[i].dx;
    }
}

void scan(const SwTarget& t, const Draw& d, Vertex v0, Vertex v1, Vertex v2) {
    if (v1.y < v0.y) std::swap(v0, v1);
    if (v2.y < v0.y) std::swap(v0, v2);
    if (v2.y < v1.y) std::swap(v1, v2);
    const Vertex &top = v0, &mid = v1, &bot = v2;
    if (top.y == bot.y) return;
    const Vertex sorted[3] = {top, mid, bot};
    Planes pl{};
    if (d.kind != Kind::flat) pl = make_planes(sorted, t.scale);
    for (int y = top.y; y < bot.y; ++y) {
        if (y < t.clip_y1 || y > t.clip_y2) continue;
        const int long_x = (int)edge_x(top.x, top.y, bot.x, bot.y, y);
        const int short_x =
            y < mid.y ? (int)edge_x(top.x, top.y, mid.x, mid.y, y) : (int)edge_x(mid.x, mid.y, bot.x, bot.y, y);
        if (long_x <= short_x)
            span(t, d, pl, y, long_x, short_x);
        else
            span(t, d, pl, y, short_x, long_x);
    }
}

int round_half_away(double v) { return (int)lround(v); }

// Draws on every target, then ends the sub-pixel override.
void draw_triangle(const Draw& d, Vertex v[3]) {
    SwTarget targets[3];
    const int n = sw_targets(targets);
    for (int i = 0; i < n; ++i) {
        const SwTarget& t = targets[i];
        Vertex p[3] = {v[0], v[1], v[2]};
        for (int k = 0; k < 3; ++k) {
            if (t.kind == SwTargetKind::native) continue;
            if (sw.precise_on) {
                p[k].x = round_half_away((double)t.scale * sw.precise[2 * k] / 65536.0);
                p[k].y = round_half_away((double)t.scale * sw.precise[2 * k + 1] / 65536.0);
                if (t.kind == SwTargetKind::wide)
                    p[k].x += t.scale * (sw.wide_margin + sw.wide_shift - sw.wide_display_x);
            } else {
                p[k].x = sw_target_x(t, v[k].x);
                p[k].y = sw_target_y(t, v[k].y);
            }
        }
        scan(t, d, p[0], p[1], p[2]);
    }
    sw.precise_on = 0;
}

Vertex vertex(int x, int y, int u, int v, uint32_t c24) {
    return {x, y, {u, v, (int)((c24 >> 3) & 0x1F), (int)((c24 >> 11) & 0x1F), (int)((c24 >> 19) & 0x1F)}};
}

Vertex vertex15(int x, int y, uint16_t c) { return {x, y, {0, 0, c & 0x1F, (c >> 5) & 0x1F, (c >> 10) & 0x1F}}; }

bool collinear(const Vertex v[3]) {
    return (int64_t)(v[1].x - v[0].x) * (v[2].y - v[0].y) ==
           (int64_t)(v[2].x - v[0].x) * (v[1].y - v[0].y);
}

void set_triangle_uv_limits(const Vertex v[3]) {
    if (!sw.filter) return;
    const int xs[3] = {v[0].x, v[1].x, v[2].x}, ys[3] = {v[0].y, v[1].y, v[2].y};
    const int us[3] = {v[0].a[kU], v[1].a[kU], v[2].a[kU]};
    const int vs[3] = {v[0].a[kV], v[1].a[kV], v[2].a[kV]};
    int rect[4];
    renderer_triangle_uv_rect(xs, ys, us, vs, 0, rect);
    sw.uv_min_u = rect[0];
    sw.uv_min_v = rect[1];
    sw.uv_max_u = rect[2];
    sw.uv_max_v = rect[3];
}

void draw_textured(const Draw& d, Vertex v[3]) {
    if (collinear(v)) {
        sw.precise_on = 0;
        return;
    }
    set_triangle_uv_limits(v);
    draw_triangle(d, v);
}

}  // namespace

extern "C" {

void sw_renderer_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2,
                                    uint16_t color) {
    Vertex v[3] = {vertex15(x0, y0, 0), vertex15(x1, y1, 0), vertex15(x2, y2, 0)};
    draw_triangle({Kind::flat, color, 0, 0, 0, 0}, v);
}

void sw_renderer_draw_shaded_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1,
                                      int x2, int y2, uint16_t c2) {
    Vertex v[3] = {vertex15(x0, y0, c0), vertex15(x1, y1, c1), vertex15(x2, y2, c2)};
    draw_triangle({Kind::shaded, 0, 0, 0, 0, 0}, v);
}

void sw_renderer_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                                        int v1, int x2, int y2, int u2, int v2, int clut_x,
                                        int clut_y, int texpage) {
    Vertex v[3] = {vertex(x0, y0, u0, v0, 0), vertex(x1, y1, u1, v1, 0), vertex(x2, y2, u2, v2, 0)};
    draw_textured({Kind::textured, 0, clut_x, clut_y, texpage, 0}, v);
}

void sw_renderer_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1,
                                               int y1, int u1, int v1, uint32_t c1, int x2, int y2,
                                               int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                               int texpage, int raw) {
    Vertex v[3] = {vertex(x0, y0, u0, v0, c0), vertex(x1, y1, u1, v1, c1),
                   vertex(x2, y2, u2, v2, c2)};
    draw_textured({Kind::shaded_textured, 0, clut_x, clut_y, texpage, raw != 0}, v);
}

}  // extern "C"
