// The band and yaw split of a triangle and the attributes of its fan vertices.
#include "renderer_gl/draw/gl_split.h"

#include <math.h>

#include "gpu/renderer/renderer.h"
#include "renderer_gl/backend/gl_backend.h"

namespace {

bool whole_band(const GlMirrorData& m) {
    return m.band_lo == (float)GPU_BAND_MINUS_INF && m.band_hi == (float)GPU_BAND_PLUS_INF && m.band_flag == 2;
}

}  // namespace

GlSplit gl_split_triangle(const GlMirrorData& m, bool use_band) {
    GlSplit s;
    const bool band = use_band && m.band_present && !whole_band(m);
    const bool corrected = m.flags & GL_META_CORRECTED;
    s.later = band && m.band_flag != 1;
    // A later piece exists for the mirror alone; one of a quad half (flag 2) has no
    // positions of its own to be drawn with.
    if (s.later && (gl.wide_current < 0 || m.band_flag == 2 || !corrected)) {
        s.dropped = true;
        return s;
    }
    // Uncorrected geometry is the canonical triangle in the mirror too: nothing to part.
    if (corrected) s.pieces = gl_yaw_clip_triangle(m.x, m.y, 1, band, m.band_lo, m.band_hi, &s.fan);
    s.dropped = s.later && s.pieces == 0;
    return s;
}

int gl_split_vertices(const GlSplit& s, bool mirror_drawn, GlSplitVertex* out) {
    int n = 0;
    const auto corners = [&](bool mirror) {
        for (int i = 0; i < 3; ++i) out[n++] = GlSplitVertex{i, {0, 0, 0}, 0, 0, !s.later, mirror};
    };
    if (s.dropped) return 0;
    if (s.pieces < 0) {
        corners(true);
        return n;
    }
    if (!s.later) corners(false);
    if (!mirror_drawn) return n;
    for (int t = 0; t + 2 < s.pieces; ++t) {
        const int fan[3] = {0, t + 1, t + 2};
        for (int j : fan) {
            const float* r = s.fan.v[j];
            out[n++] = GlSplitVertex{-1, {r[2], r[3], r[4]}, r[0], r[1], false, true};
        }
    }
    return n;
}

float gl_split_depth(const float* depths, const float* b) {
    float sum = 0.0f;
    bool negative = false;
    for (int i = 0; i < 3; ++i) {
        if (b[i] == 0.0f) continue;
        const float d = fabsf(depths[i]);
        if (!(d > 16.0f)) return 0.0f;
        negative = negative || depths[i] < 0.0f;
        sum += b[i] / d;
    }
    if (!(sum > 0.0f)) return 0.0f;
    return negative ? -1.0f / sum : 1.0f / sum;
}

void gl_split_attributes(const float* corners, int stride, int count, const float* w, const float* b, float* out) {
    float k[3] = {b[0], b[1], b[2]};
    if (w && w[0] > 0.0f && w[1] > 0.0f && w[2] > 0.0f) {
        const float sum = b[0] / w[0] + b[1] / w[1] + b[2] / w[2];
        for (int i = 0; i < 3; ++i) k[i] = b[i] / w[i] / sum;
    }
    for (int a = 0; a < count; ++a)
        out[a] = k[0] * corners[a] + k[1] * corners[stride + a] + k[2] * corners[2 * stride + a];
}
