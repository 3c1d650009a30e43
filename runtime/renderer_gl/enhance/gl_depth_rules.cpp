// The depth effects' small rules: consumers, native-area and backdrop tests, the yaw
// correction and clipping, texture-coordinate limits and the scene's material tags.
#include "renderer_gl/draw/gl_prim_state.h"
#include "renderer_gl/enhance/gl_depth_rules.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/backdrop_settings.h"
#include "gpu/wide/gpu_enhance.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/enhance/gl_ssao.h"

GlDepthSwitches gl_depth;

namespace {

// Returns false and leaves *out untouched when the variable is unset, empty, not a number or not
// finite, so a caller's defaults survive a bad value.
bool env_number(const char* name, double* out) {
    const char* v = getenv(name);
    if (!v || !*v) return false;
    char* end = nullptr;
    const double d = strtod(v, &end);
    if (end == v || !isfinite(d)) return false;
    *out = d;
    return true;
}

// The native-width area of the current wide target in VRAM columns: its left column
// and its width (0 when empty).
int native_width() { return gl.wide_width - 2 * gl.wide_margin; }
int native_base() { return gl.wide_display_x; }

int truncated(float x) {
    // Converting an out-of-range float to int is undefined in C++. The negated test also catches
    // NaN, and the INT32_MIN it yields drags span's low end down, so a batch with such a vertex
    // fails the native-area test.
    if (!(x > -2147483648.0f && x < 2147483648.0f)) return INT32_MIN;
    return (int)x;
}

void span(const float* xs, int stride, int count, int* lo, int* hi) {
    *lo = INT32_MAX;
    *hi = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        const int x = truncated(xs[(size_t)i * (size_t)stride]);
        *lo = std::min(*lo, x);
        *hi = std::max(*hi, x);
    }
}

// One Sutherland-Hodgman step: keeps the part where sign * (value - bound) >= 0.
int clip_step(const float (*in)[5], int n, float bound, float sign, float (*out)[5]) {
    // One cut can add a corner, so `out` needs room for n + 1 vertices and must not be the same
    // array as `in`.
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const float* a = in[i];
        const float* b = in[(i + 1) % n];
        const bool ina = sign * (a[0] - bound) >= 0.0f, inb = sign * (b[0] - bound) >= 0.0f;
        if (ina) {
            for (int k = 0; k < 5; ++k) out[m][k] = a[k];
            ++m;
        }
        if (ina != inb) {
            // The two ends lie on opposite sides of the bound, so their values differ and the
            // divisor is not zero.
            const float t = (bound - a[0]) / (b[0] - a[0]);
            for (int k = 0; k < 5; ++k) out[m][k] = a[k] + (b[k] - a[k]) * t;
            // Store the bound itself, since the interpolation above may land slightly beside it
            // through rounding.
            out[m][0] = bound;
            ++m;
        }
    }
    return m;
}

int sign_of(long long v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// The sign of the one derivative that is not zero; 0 when both or none are.
int axis_sign(long long along_x, long long along_y) {
    if (along_x != 0 && along_y != 0) return 0;
    return sign_of(along_x != 0 ? along_x : along_y);
}

// Turns three texel coordinates into inclusive bounds. The end the mapping approaches but does not
// sample is trimmed: 0, 16, 16 with a positive sign gives 0 to 15, with a negative sign 1 to 16.
// Sign 0 trims nothing.
void axis_limits(const int* t, int sign, int* lo_out, int* hi_out) {
    int lo = std::min({t[0], t[1], t[2]}), hi = std::max({t[0], t[1], t[2]});
    if (lo < hi) {
        if (sign < 0) ++lo;
        if (sign > 0) --hi;
    }
    // This runs after the trim on purpose: 240 to 256 rising becomes 240 to 255 and stays in one
    // 256-texel span, whereas untrimmed it would open up to 0 to 255. A range within a later span
    // wraps, so 256 to 271 becomes 0 to 15.
    if ((lo >> 8) != (hi >> 8)) {
        *lo_out = 0;
        *hi_out = 255;
    } else {
        *lo_out = lo & 255;
        *hi_out = hi & 255;
    }
}

}  // namespace

void gl_depth_read_environment(void) {
    double d = 0.0;
    if (env_number("PSX_GL_CRACK_FILL", &d)) {
        gl_depth.crack_fill[0] = gl_depth.crack_fill[1] = (float)d;
        gl_settings.gap_width = gl_settings.gap_fill ? (float)d : gl_settings.gap_width;
    }
    // Must follow the crack-fill variable, because switching the filler on takes its width from
    // crack_fill[1]. With crack fill 0.75 and this at 1 the width ends as 0.75; with this at 0 the
    // width ends as 0.
    if (env_number("PSX_GL_GROWN_UNDER", &d)) {
        gl_settings.gap_fill = (int)d != 0;
        gl_settings.gap_width = gl_settings.gap_fill ? gl_depth.crack_fill[1] : 0.0f;
    }
    if (env_number("PSX_GL_WORLD_DEPTH", &d)) gl_settings.world_depth = (int)d != 0;
    if (env_number("PSX_GL_SPRITE_HOLD", &d)) gl_depth.sprite_hold = (int)d != 0;
    if (env_number("PSX_GL_SPRITE_HOLD_SHARE", &d)) gl_depth.hold_share = (float)d;
    if (env_number("PSX_GL_WORLD_DEPTH_MARGIN", &d) && d > 0.0) gl_depth.margin = (float)d;
}

bool gl_depth_consumer_on(void) {
    const GlSettings& s = gl_settings;
    // Geometry correction gates the whole list. Since sprite_hold starts at 1, turning correction
    // on is enough to need depth until the hold is switched off.
    return gl.geometry_correction && (gl_ssao_mode() > 0 || s.gap_fill || s.gap_width > 0.0f || s.world_depth ||
                                      gl_depth.sprite_hold || s.zbuffer_oracle);
}

bool gl_xs_in_native_area(const float* xs, int stride, int count) {
    // While a UI margin mode is on the mirror draw is never left to the fast copy.
    if (ws_backdrop_margin_mode() != 0) return false;
    if (!gl_settings.wide_fast || gl.geometry_correction || gl.wide_shift || count <= 0) return false;
    const int width = native_width();
    if (width <= 0) return false;
    int lo = 0, hi = 0;
    span(xs, stride, count, &lo, &hi);
    const int base = native_base();
    // `hi` is the last column touched, so the upper test is strict: base 53 and width 320 accept
    // columns 53 to 372.
    return lo >= base && hi < base + width;
}

// The mirror takes its x from a_visual_pos.
bool gl_batch_in_native_area(int count) { return gl_xs_in_native_area(&gl.textured[20], GL_TEXTURED_FLOATS, count); }
bool gl_untextured_in_native_area(int count) { return gl_xs_in_native_area(&gl.batch[7], GL_UNTEXTURED_FLOATS, count); }

int gl_backdrop_is_central(const float* xs, int stride, int count, int whole_batch) {
    const BackdropSettings b = backdrop_settings_now();
    if (gl.wide_width <= 0 || !b.on) return 0;
    // The global switch speaks for single primitives; a whole batch still has to pass the tests
    // below.
    if (!whole_batch && gl_depth.backdrop_all) return 1;
    if (b.mode == 1) {
        const int answer = gl_prim_backdrop();
        return answer == 2 ? 2 : (answer ? 1 : 0);
    }
    const int width = native_width();
    if (width <= 0 || gl_prim_cached_flat()) return 0;
    int lo = 0, hi = 0;
    span(xs, stride, count, &lo, &hi);
    const int base = native_base(), t = b.threshold;
    // The threshold widens the native area on both sides. This positional test answers just 0 or
    // 1; the mirrored mode 2 comes from the primitive's own answer above.
    return lo >= base - t && hi <= base + t + width ? 1 : 0;
}

void gl_backdrop_stretch(int mode, float* factor, float* centre) {
    const BackdropSettings b = backdrop_settings_now();
    *factor = 1.0f;
    *centre = 0.0f;
    const int width = native_width();
    if (!mode || !b.on || width <= 0) return;
    *centre = (float)width / 2.0f + (float)native_base();
    // Without a percentage the native width is stretched to fill the target: 426 over 320 gives
    // 1.33125. A percentage of 125 gives 1.25 instead, and mode 2 negates the factor, which flips
    // the image about the centre.
    float f = (float)gl.wide_width / (float)width;
    if (b.pct) f = (float)b.pct / 100.0f;
    if (mode == 2) {
        if (b.mirrored_pct) f = (float)b.mirrored_pct / 100.0f;
        f = -f;
    }
    *factor = f;
    if (f != 1.0f) ++gl_depth.stretched;
}

// Clips to lo <= value <= hi and returns the corner count, 3 to 5, or 0 when nothing is left or an
// input is not finite. With values 0, 10, 10 and range 0 to 5, the two new corners sit at 5 with
// weights (0.5, 0.5, 0) and (0.5, 0, 0.5), from which other vertex attributes can be rebuilt.
int gl_clip_triangle_range(const float* values, const float* seconds, float lo, float hi, GlClipRecord* out) {
    float a[5][5] = {}, b[5][5] = {};
    for (int i = 0; i < 3; ++i) {
        if (!isfinite(values[i]) || !isfinite(seconds[i])) return 0;
        a[i][0] = values[i];
        a[i][1] = seconds[i];
        a[i][2 + i] = 1.0f;
    }
    // A triangle cut by two lines has at most five corners.
    int n = clip_step(a, 3, lo, 1.0f, b);
    if (n < 3) return 0;
    n = clip_step(b, n, hi, -1.0f, a);
    if (n < 3) return 0;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 5; ++k) out->v[i][k] = a[i][k];
    return n;
}

// Returns -1 when the triangle needs no clipping, leaving `out` unwritten so the caller keeps its
// own vertices; 0 means nothing remains. Otherwise it is the corner count in `out`.
int gl_yaw_clip_triangle(const float* values, const float* seconds, int to_yaw, int to_caller, float lo, float hi,
                         GlClipRecord* out) {
    const GlYaw yaw = gl_current_yaw();
    float a = 0.0f, b = 0.0f;
    if (to_yaw && yaw.s != 0.0f && yaw.f > 0.0f) {
        // Where the turn factor reaches 1.1 and 0.9, and three focal lengths out.
        const float k11 = yaw.x0 + (yaw.c - 1.1f) * yaw.f / yaw.s, k09 = yaw.x0 + (yaw.c - 0.9f) * yaw.f / yaw.s;
        // The turn factor may rise or fall across the screen depending on the sign of s, hence min
        // and max over the candidates. A small yaw pushes the factor's columns far out and widens
        // the range; a large one leaves three focal lengths as the limit.
        a = std::min({k11, k09, yaw.x0 - 3.0f * yaw.f});
        b = std::max({k11, k09, yaw.x0 + 3.0f * yaw.f});
        if (to_caller) {
            a = std::max(a, lo);
            b = std::min(b, hi);
        }
    } else if (to_caller) {
        a = lo;
        b = hi;
    } else {
        return -1;
    }
    bool inside = true;
    // A NaN fails these comparisons, so it goes on to the clipper, which answers 0.
    for (int i = 0; i < 3; ++i) inside = inside && values[i] >= a && values[i] <= b;
    if (inside) return -1;
    return gl_clip_triangle_range(values, seconds, a, b, out);
}

GlYaw gl_current_yaw(void) {
    const GlViewTilt& t = gl_prim_meta_view();
    GlYaw y;
    y.s = (float)t.sin;
    y.c = (float)t.cos;
    // The view's centre is relative to the native area, so it is moved into wide-target columns to
    // match the columns passed to the factor.
    y.x0 = (float)(native_base() + t.centre_x);
    y.f = (float)t.focal_x;
    return y;
}

// Divides by the focal length, so f must not be zero; the functions below test f > 0 before
// calling.
float gl_yaw_factor(const GlYaw& yaw, float column) { return yaw.c - (column - yaw.x0) / yaw.f * yaw.s; }

float gl_yaw_scale_depth(const GlYaw& yaw, float column, float depth, int on) {
    if (!on || yaw.s == 0.0f || !(yaw.f > 0.0f) || !(fabsf(depth) > 16.0f)) return depth;
    const float k = gl_yaw_factor(yaw, column);
    if (!(k >= 0.5f && k <= 2.0f)) return depth;
    // Depths of magnitude 16 or less are passed through unscaled, so a scaled one is held just
    // above 16 and cannot drop into that range: 20 at k = 0.5 would be 10 and becomes the next
    // float after 16. The sign is put back afterwards.
    const float scaled = std::max(k * fabsf(depth), nextafterf(16.0f, 32.0f));
    return depth < 0.0f ? -scaled : scaled;
}

float gl_yaw_vertex_weights(const float* columns, float* weights, const GlYaw& yaw) {
    if (fabsf(yaw.s) <= 1e-7f || !(yaw.f > 0.0f)) return 1e-7f;
    // Three zeros mean no weights were given, and equal weights stand in for them.
    if (weights[0] == 0.0f && weights[1] == 0.0f && weights[2] == 0.0f) weights[0] = weights[1] = weights[2] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        const float k = gl_yaw_factor(yaw, columns[i]);
        if (!(weights[i] > 0.0f && weights[i] <= 1.0f) || !(k >= 0.5f && k <= 2.0f)) {
            // An earlier vertex may already have been divided, so the three are cleared together
            // rather than left half corrected. The tiny return value marks the refusal.
            weights[0] = weights[1] = weights[2] = 0.0f;
            return 1e-7f;
        }
        // A weight of 1 at k = 0.8 becomes 1.25, outside the accepted range, so the correction is
        // not meant to be applied twice to the same weights.
        weights[i] /= k;
    }
    return weights[2];
}

void gl_uv_gradient_signs(const int* x, const int* y, const int* u, const int* v, int* u_sign, int* v_sign) {
    const long long dx1 = x[1] - x[0], dy1 = y[1] - y[0], dx2 = x[2] - x[0], dy2 = y[2] - y[0];
    const long long area = dx1 * dy2 - dx2 * dy1;
    *u_sign = *v_sign = 0;
    if (area == 0) return;
    const auto signs = [&](const int* t) {
        const long long t1 = t[1] - t[0], t2 = t[2] - t[0];
        return axis_sign(t1 * dy2 - t2 * dy1, dx1 * t2 - dx2 * t1);
    };
    // The derivatives are compared without dividing by the area, so a triangle of the opposite
    // winding has its signs turned here.
    const int flip = area < 0 ? -1 : 1;
    *u_sign = signs(u) * flip;
    *v_sign = signs(v) * flip;
}

void gl_uv_limits(const int* x, const int* y, const int* u, const int* v, int* out) {
    int su = 0, sv = 0;
    // A right triangle with legs of 16 pixels and 16 texels gets signs 1 and 1, hence bounds 0, 0,
    // 15, 15. A triangle without area gets signs 0 and keeps its untrimmed range.
    gl_uv_gradient_signs(x, y, u, v, &su, &sv);
    axis_limits(u, su, &out[0], &out[2]);
    axis_limits(v, sv, &out[1], &out[3]);
}

float gl_snap_sprite_edges(int inset, float* offsets, float* edges) {
    for (int i = 0; i < 4; ++i) {
        const float r = roundf(edges[i]);
        // Entries 0 and 1 are low edges, 2 and 3 high ones. With inset, 10.25 rounds to 10 and
        // then moves outward, to 9 as a low edge or 11 as a high one; 10.75 simply becomes 11. A
        // moved low edge shifts its offset too.
        const bool move = inset && edges[i] - r > 0.125f;
        edges[i] = r;
        if (!move) continue;
        if (i < 2) {
            edges[i] -= 1.0f;
            offsets[i] -= 1.0f;
        } else {
            edges[i] += 1.0f;
        }
    }
    return edges[3];
}

float gl_distance_to_multiple(float value, float step, int upward) {
    // Also catches a NaN step. For value 9 and step 4 the result is 3 upward and 1 downward; an
    // exact multiple gives 0 both ways.
    if (!(step > 0.0f)) return 0.0f;
    return upward ? ceilf(value / step) * step - value : value - floorf(value / step) * step;
}

int gl_panel_tag(const int* lighting, uint32_t page, int clut_x, int clut_y, const int* u, const int* v,
                 const uint64_t* tags) {
    if (!lighting[0] || clut_x != 320 || clut_y != 336 || ((page & ~0x10u) != 0x8B && page != 154)) return 0;
    const auto corner = [](const int* t, int i) {
        // The cell comes from the first vertex, so the other two must sit on the borders of that
        // same 32-texel cell.
        const int low = t[0] & ~31;
        return t[i] == low || t[i] == low + 31;
    };
    bool left = false, right = false;
    for (int i = 0; i < 3; ++i) {
        const uint64_t t = tags[i];
        // A tag holds three signed 16-bit coordinates under a 0x8000 marker; the lighting offsets
        // are added before comparing.
        if ((t >> 48) != 0x8000 || !corner(u, i) || !corner(v, i)) return 0;
        const int a = (int16_t)(t & 0xFFFF) + lighting[1], b = (int16_t)(t >> 16 & 0xFFFF) + lighting[2],
                  c = (int16_t)(t >> 32 & 0xFFFF) + lighting[3];
        if (a != -17360 || (b != -6080 && b != -5696) || (c != 21408 && c != 20544 && c != 20976)) return 0;
        left = left || c == 21408;
        right = right || c == 20544;
    }
    // The depth 20976 names no side, so a triangle needs a vertex from exactly one of the two
    // sides.
    if (left == right) return 0;
    // Value 1 in lighting[0] gives -1 for left and -2 for right, value 2 gives -3 and -4, so tags
    // do not collide.
    return -(2 * lighting[0] + (right ? 1 : 0) - 1);
}

void gl_footprint_taps(float major, float minor, int most, int* n, int* k) {
    const float mi = std::max(minor, 1.0f);
    *n = *k = 1;
    if (!(major > 1.0f)) return;
    *n = std::clamp((int)ceilf(major / mi), 1, std::min(std::max(most, 1), 64));
    // Fewer taps mean larger boxes: major 20, minor 2 and most 4 give n = 4, a box of 5 and k = 5,
    // which the loop lowers to 4 because 4 * 25 exceeds 64.
    const float box = std::max(mi, major / (float)*n);
    *k = std::clamp((int)ceilf(box), 1, 8);
    while (*k > 1 && *n * *k * *k > 64) --*k;
}

int gl_scene_tile_class(int mode, uint32_t page, int clut_x, int row, const int* u, const int* v) {
    if (mode == 0 || ((page >> 7) & 3) != 1 || clut_x != 320) return 0;
    // These rows are decided by the CLUT row alone, before the cell test.
    if (mode != 13 && row >= 288 && row <= 311) return row < 300 ? 1 : 2;
    const int first = mode == 13 ? 228 : 216;
    if (row < first || row > first + 11) return 0;
    const int cu = (u[0] >> 5) & 7, cv = (v[0] >> 5) & 7;
    // The three vertices must share one 32 by 32 texel cell.
    for (int i = 1; i < 3; ++i)
        if (((u[i] >> 5) & 7) != cu || ((v[i] >> 5) & 7) != cv) return 0;
    const int px = (int)(page & 15);
    const bool lower = (page >> 4) & 1;
    if (mode != 13) {
        // Cell position in VRAM: at this colour depth two texels share a 16-bit column, so a cell
        // is 16 columns wide. Page column 15 with cu = 2 gives 992.
        const int c = (cu * 16 + px * 64) & 1023, r = (v[0] & 0xE0) + (lower ? 256 : 0);
        if (c == 992 && r == 256) return 3;
        if (c == 976 && r == 384) return 7;
        if (c == 976 && r == 352) return 11;
        if (c == 976 && r == 320) return 15;
        return 0;
    }
    const int i = (lower ? 8 : 0) | cv;
    if (i <= 5) return 0;
    // Numbers cells down each column, ten to a column since i runs from 6 to 15: column 36 with i
    // = 13 is cell 0, and column 37 with i = 6 is cell 3.
    const int cell = ((cu + px * 4) & 63) * 10 + i - 373;
    return cell >= 0 && cell <= 26 ? 2 : 0;
}
