// Triangles of the software renderer: a scanline filler with fixed-point edges. Rows run
// from the top vertex to the bottom one, bottom row excluded; spans run from the left
// edge to the right one, right end excluded, so triangles sharing an edge meet without
// gaps or double pixels.
#include <math.h>

#include <utility>

#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_internal.h"
#include "gpu/soft/sw_renderer.h"

namespace {

enum class Kind { flat, shaded, textured, shaded_textured };

struct Vertex {
    int x, y;
    float u, v;
    int c[3];  // 5-bit channels
};

// Attributes at one end of a span.
struct EdgePoint {
    int x;
    float u, v;
    int ci[3];    // Gouraud: integer channels
    float cf[3];  // shaded textured: float channels
};

int64_t edge_x(int xa, int ya, int xb, int yb, int y) {
    const int64_t dy = yb - ya, dx = xb - xa;
    const int64_t r = dx > 0 ? dy - 1 : (dx < 0 ? -(dy - 1) : 0);
    const int64_t slope = (dx * (int64_t(1) << 32) + r) / dy;
    return (int64_t(xa) * (int64_t(1) << 32) + slope * (y - ya) + (int64_t(1) << 32) - 2048) >> 32;
}

EdgePoint edge_point(const Vertex& a, const Vertex& b, int y, float f) {
    EdgePoint p;
    p.x = (int)edge_x(a.x, a.y, b.x, b.y, y);
    p.u = a.u + (b.u - a.u) * f;
    p.v = a.v + (b.v - a.v) * f;
    for (int i = 0; i < 3; ++i) {
        p.ci[i] = a.c[i] + (int)((float)(b.c[i] - a.c[i]) * f);
        p.cf[i] = (float)a.c[i] + (float)(b.c[i] - a.c[i]) * f;
    }
    return p;
}

int clamp31(int c) { return c < 0 ? 0 : (c > 31 ? 31 : c); }

struct Draw {
    Kind kind;
    uint16_t color;  // flat
    int clut_x, clut_y, texpage, raw;
};

void span(const SwTarget& t, const Draw& d, int y, const EdgePoint& l, const EdgePoint& r) {
    const int x_begin = l.x > t.clip_x1 ? l.x : t.clip_x1;
    const int x_end = r.x < t.clip_x2 + 1 ? r.x : t.clip_x2 + 1;
    const bool textured = d.kind == Kind::textured || d.kind == Kind::shaded_textured;
    int width = r.x - l.x;
    if (width <= 0) {
        if (!textured) return;
        width = 1;
    }
    for (int x = x_begin; x < x_end; ++x) {
        const float f = (float)(x - l.x) / (float)width;
        switch (d.kind) {
        case Kind::flat: sw_plot_flat(t, x, y, d.color); break;
        case Kind::shaded: {
            uint16_t c = 0;
            for (int i = 0; i < 3; ++i)
                c |=
                    (uint16_t)(clamp31(l.ci[i] + (int)(f * (float)(r.ci[i] - l.ci[i]))) << (5 * i));
            sw_plot_flat(t, x, y, c);
            break;
        }
        case Kind::textured: {
            const uint16_t texel = sw_sample(t, l.u + (r.u - l.u) * f, l.v + (r.v - l.v) * f,
                                             d.texpage, d.clut_x, d.clut_y);
            sw_plot_texel(t, x, y, texel, sw.mod_r, sw.mod_g, sw.mod_b, sw.raw);
            break;
        }
        case Kind::shaded_textured: {
            const uint16_t texel = sw_sample(t, l.u + (r.u - l.u) * f, l.v + (r.v - l.v) * f,
                                             d.texpage, d.clut_x, d.clut_y);
            int m[3];
            for (int i = 0; i < 3; ++i) m[i] = clamp31((int)(l.cf[i] + (r.cf[i] - l.cf[i]) * f));
            sw_plot_texel(t, x, y, texel, m[0], m[1], m[2], d.raw);
            break;
        }
        }
    }
}

void scan(const SwTarget& t, const Draw& d, Vertex v0, Vertex v1, Vertex v2) {
    if (v1.y < v0.y) std::swap(v0, v1);
    if (v2.y < v0.y) std::swap(v0, v2);
    if (v2.y < v1.y) std::swap(v1, v2);
    const Vertex &top = v0, &mid = v1, &bot = v2;
    if (top.y == bot.y) return;
    for (int y = top.y; y < bot.y; ++y) {
        if (y < t.clip_y1 || y > t.clip_y2) continue;
        const float f_long = (float)(y - top.y) / (float)(bot.y - top.y);
        const EdgePoint long_edge = edge_point(top, bot, y, f_long);
        EdgePoint short_edge;
        if (y < mid.y) {
            const int div = mid.y - top.y;
            short_edge = edge_point(top, mid, y, (float)(y - top.y) / (float)(div ? div : 1));
        } else {
            const int div = bot.y - mid.y;
            short_edge = edge_point(mid, bot, y, (float)(y - mid.y) / (float)(div ? div : 1));
        }
        if (long_edge.x <= short_edge.x)
            span(t, d, y, long_edge, short_edge);
        else
            span(t, d, y, short_edge, long_edge);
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
    return {x,
            y,
            (float)u,
            (float)v,
            {(int)((c24 >> 3) & 0x1F), (int)((c24 >> 11) & 0x1F), (int)((c24 >> 19) & 0x1F)}};
}

Vertex vertex15(int x, int y, uint16_t c) {
    return {x, y, 0.0f, 0.0f, {c & 0x1F, (c >> 5) & 0x1F, (c >> 10) & 0x1F}};
}

bool collinear(const Vertex v[3]) {
    return (int64_t)(v[1].x - v[0].x) * (v[2].y - v[0].y) ==
           (int64_t)(v[2].x - v[0].x) * (v[1].y - v[0].y);
}

void set_triangle_uv_limits(const Vertex v[3]) {
    if (!sw.filter) return;
    const int xs[3] = {v[0].x, v[1].x, v[2].x}, ys[3] = {v[0].y, v[1].y, v[2].y};
    const int us[3] = {(int)v[0].u, (int)v[1].u, (int)v[2].u};
    const int vs[3] = {(int)v[0].v, (int)v[1].v, (int)v[2].v};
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
