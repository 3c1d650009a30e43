// The coverage map's two fills: rectangles, and triangles scan-converted with exact
// integer edge functions (pixel centres at +0.5, a top-left rule for centres on edges).
#include "gpu/meta/gpu_coverage.h"

#include <initializer_list>

#include "gpu/port/gpu_decode.h"

namespace {

struct Bounds {
    int32_t x1, y1, x2, y2;  // inclusive
};

Bounds clipped(const GpuCoverageClip* clip, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Bounds b{x1, y1, x2, y2};
    if (clip) {
        b.x1 = b.x1 > clip->x1 ? b.x1 : clip->x1;
        b.y1 = b.y1 > clip->y1 ? b.y1 : clip->y1;
        b.x2 = b.x2 < clip->x2 ? b.x2 : clip->x2;
        b.y2 = b.y2 < clip->y2 ? b.y2 : clip->y2;
    }
    b.x1 = b.x1 > 0 ? b.x1 : 0;
    b.y1 = b.y1 > 0 ? b.y1 : 0;
    b.x2 = b.x2 < 1023 ? b.x2 : 1023;
    b.y2 = b.y2 < 511 ? b.y2 : 511;
    return b;
}

void put(GpuCoverageMap* map, int32_t x, int32_t y, uint8_t value) {
    uint8_t& b = map->bytes[y][x];
    if (value != 3 || b == 0) b = value;
}

// Twice the signed area of (a, b, p), in doubled coordinates.
int64_t edge(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

int64_t floor_div(int64_t n, int64_t d) {  // d > 0
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// With the vertices ordered for a positive area (y down), a top edge runs right along a
// horizontal line and a left edge runs up.
bool top_left(int64_t ax, int64_t ay, int64_t bx, int64_t by) { return (ay == by && bx > ax) || by < ay; }

}  // namespace

extern "C" {

void gpu_coverage_fill_rect(GpuCoverageMap* map, const GpuCoverageClip* clip, int32_t x, int32_t y, int32_t w,
                            int32_t h, uint8_t value) {
    if (!map || w <= 0 || h <= 0) return;
    const Bounds b = clipped(clip, x, y, x + w - 1, y + h - 1);
    for (int32_t j = b.y1; j <= b.y2; ++j)
        for (int32_t i = b.x1; i <= b.x2; ++i) put(map, i, j, value);
    map->touched = 1;
}

void gpu_coverage_fill_triangle(GpuCoverageMap* map, const GpuCoverageClip* clip, GpuCoveragePoint p0,
                                GpuCoveragePoint p1, GpuCoveragePoint p2, uint8_t value) {
    if (!map) return;
    int64_t v[3][2] = {{2 * int64_t(p0.x), 2 * int64_t(p0.y)}, {2 * int64_t(p1.x), 2 * int64_t(p1.y)},
                       {2 * int64_t(p2.x), 2 * int64_t(p2.y)}};
    const int64_t area = edge(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1]);
    if (area == 0) return;
    if (area < 0)
        for (int k = 0; k < 2; ++k) {
            const int64_t t = v[1][k];
            v[1][k] = v[2][k];
            v[2][k] = t;
        }
    int32_t lo_x = p0.x, hi_x = p0.x, lo_y = p0.y, hi_y = p0.y;
    for (const GpuCoveragePoint& p : {p1, p2}) {
        lo_x = p.x < lo_x ? p.x : lo_x;
        hi_x = p.x > hi_x ? p.x : hi_x;
        lo_y = p.y < lo_y ? p.y : lo_y;
        hi_y = p.y > hi_y ? p.y : hi_y;
    }
    const Bounds b = clipped(clip, lo_x, lo_y, hi_x - 1, hi_y - 1);
    bool rule[3];
    for (int e = 0; e < 3; ++e) {
        const int64_t* a = v[e];
        const int64_t* c = v[(e + 1) % 3];
        rule[e] = top_left(a[0], a[1], c[0], c[1]);
    }
    // Per row each edge bounds x from one side: with px = 2x + 1 its function is
    // k - 2 dy x, inside when it reaches 0 (on the edge, by the rule) or 1.
    for (int32_t y = b.y1; y <= b.y2; ++y) {
        const int64_t py = 2 * int64_t(y) + 1;
        int64_t first = b.x1, last = b.x2;
        for (int e = 0; e < 3 && first <= last; ++e) {
            const int64_t* a = v[e];
            const int64_t* c = v[(e + 1) % 3];
            const int64_t dy = c[1] - a[1], k = (c[0] - a[0]) * (py - a[1]) - dy * (1 - a[0]);
            const int64_t need = k - (rule[e] ? 0 : 1), m = 2 * dy;  // m x <= need
            if (m == 0) {
                if (need < 0) last = first - 1;
            } else if (m > 0) {
                const int64_t q = floor_div(need, m);
                last = q < last ? q : last;
            } else {
                const int64_t q = -floor_div(need, -m);  // ceil(need / m) for m < 0
                first = q > first ? q : first;
            }
        }
        for (int64_t x = first; x <= last; ++x) put(map, int32_t(x), y, value);
    }
    map->touched = 1;
}

void gpu_coverage_polygon(GpuCoverageMap* map, const GpuCoverageClip* clip, const uint32_t* words, uint32_t opcode,
                          int32_t offset_x, int32_t offset_y, uint8_t value) {
    const int n = (opcode & 0x08) ? 4 : 3;
    const int stride = 1 + ((opcode & 0x04) ? 1 : 0) + ((opcode & 0x10) ? 1 : 0);
    GpuCoveragePoint p[4];
    for (int i = 0; i < n; ++i) {
        const uint32_t w = words[1 + i * stride];
        p[i] = GpuCoveragePoint{offset_x + gpu_vertex_x(w), offset_y + gpu_vertex_y(w)};
    }
    for (int t = 0; t < n - 2; ++t) {
        const GpuCoveragePoint a = p[t], b = p[t + 1], c = p[t + 2];
        const int32_t lo_x = a.x < b.x ? (a.x < c.x ? a.x : c.x) : (b.x < c.x ? b.x : c.x);
        const int32_t hi_x = a.x > b.x ? (a.x > c.x ? a.x : c.x) : (b.x > c.x ? b.x : c.x);
        const int32_t lo_y = a.y < b.y ? (a.y < c.y ? a.y : c.y) : (b.y < c.y ? b.y : c.y);
        const int32_t hi_y = a.y > b.y ? (a.y > c.y ? a.y : c.y) : (b.y > c.y ? b.y : c.y);
        if (hi_x - lo_x < 1024 && hi_y - lo_y <= 511) gpu_coverage_fill_triangle(map, clip, a, b, c, value);
    }
}

}  // extern "C"
