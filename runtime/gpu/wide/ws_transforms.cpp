// The mode-2 transforms of 2D primitives. Screen x is taken relative to the drawing
// offset, where the game's buffer starts, so the display's left edge is x 0.
#include "gpu/wide/ws_transforms.h"

#include <math.h>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"

namespace {

// The mode-2 extra while the frame is not 2D (0 otherwise), with the display width.
int wide_extra_in_3d(int* width) {
    if (ws_model.mode != 2 || ws_frame_is_2d(0)) return 0;
    const WsGeometry g = ws_geometry();
    *width = g.native ? g.base : g.plain;
    return g.extra > 0 ? g.extra : 0;
}

// Reads x[0] before the loop, so count must be at least 1; callers that take a count turn away 0
// first.
void span(const int32_t x[], int count, int32_t* lo, int32_t* hi) {
    *lo = *hi = x[0];
    for (int i = 1; i < count; ++i) {
        *lo = x[i] < *lo ? x[i] : *lo;
        *hi = x[i] > *hi ? x[i] : *hi;
    }
}

// x about the display centre by (w + 2e)/w, rounded to nearest.
int32_t stretch_x(int32_t x, int w, int e) {
    const int c = w / 2;
    // Widened to 64 bits before the multiply. With w 320 and e 53, x 0 maps to -53 and x 320 to
    // 373, a picture 426 wide.
    const int64_t n = int64_t(x - c) * (w + 2 * e);
    // Half the divisor is added with the sign of n because integer division truncates toward zero;
    // both sides of the centre then round alike.
    return int32_t(c + (n + (n >= 0 ? w / 2 : -(w / 2))) / w);
}


}  // namespace

extern "C" {

int ws_stretch_fullscreen_quad(int32_t x[4], const int32_t y[4]) {
    int w = 0;
    const int e = ws_model.nw_backdrop ? wide_extra_in_3d(&w) : 0;
    if (e <= 0 || w <= 0) return 0;
    int32_t left, right, top, bottom;
    span(x, 4, &left, &right);
    span(y, 4, &top, &bottom);
    // The quad may miss either side by up to 24 pixels but must be at least 64 tall, which keeps
    // full-width bars and thin strips out.
    if (left > 24 || right < w - 24 || bottom - top <= 63) return 0;
    for (int i = 0; i < 4; ++i) {
        // Each vertex must lie within 25 pixels of a corner of the bounding box, so a slanted or
        // tapered quad is left alone.
        const bool side = x[i] - left <= 25 || right - x[i] <= 25;
        const bool edge = y[i] - top <= 25 || bottom - y[i] <= 25;
        if (!side || !edge) return 0;
    }
    for (int i = 0; i < 4; ++i) x[i] = stretch_x(x[i], w, e);
    return 1;
}

int ws_stretch_backdrop_span(int32_t* x, int32_t* width) {
    int w = 0;
    const int e = wide_extra_in_3d(&w);
    if (e <= 0 || *width <= 0) return 0;
    // Both edges are stretched and the width is their difference, so neighbouring strips that
    // share an edge still meet after rounding.
    const int32_t left = stretch_x(*x, w, e), right = stretch_x(*x + *width, w, e);
    *x = left;
    *width = right - left;
    return 1;
}

int ws_in_left_hud_range(void) {
    const WsModel& s = ws_model;
    const uint32_t a = gpu_state.cmd_packet_address;
    return s.nw_left_hud_lo < s.nw_left_hud_hi && a >= s.nw_left_hud_lo && a < s.nw_left_hud_hi;
}

int ws_hud_shift(int x_min, int width) {
    if (!ws_in_left_hud_range() && !ws_model.nw_hud_corners) return 0;
    int w = 0;
    const int e = wide_extra_in_3d(&w);
    if (e <= 0) return 0;
    // g is six times the element's centre, which keeps the thirds in whole numbers. At w 320,
    // x_min 10 and width 40 give 180, below 640, so the element moves left.
    const int g = 6 * x_min + 3 * width;
    if (g < 2 * w) return -e;
    if (g > 4 * w) return e;
    return 0;
}

void ws_squash_about_centre(int32_t x[], int count, int den, int num) {
    if (count <= 0 || num <= 0) return;
    int32_t lo, hi;
    span(x, count, &lo, &hi);
    if (lo <= 0 && hi >= 320) return;
    const double centre = (lo + hi) / 2.0;
    for (int i = 0; i < count; ++i) {
        // With den/num 3/4 an element from 21 to 61 gives 55.75 and 85.75, stored as 55 and 86:
        // rounding outward never makes it narrower than the exact squash.
        const double v = 160.0 + double(den) * (x[i] - 160) / num;
        if (x[i] < centre) x[i] = int32_t(floor(v));
        else if (x[i] > centre) x[i] = int32_t(ceil(v));
        else x[i] = int32_t(v < 0 ? ceil(v - 0.5) : floor(v + 0.5));
    }
}

void ws_shift_vertices(int32_t x[], int count) {
    if (count <= 0) return;
    if (gpu_capture_squeezed()) {
        ws_squash_about_centre(x, count, ws_model.sq_den, ws_model.sq_num);
        return;
    }
    int32_t lo, hi;
    span(x, count, &lo, &hi);
    // One shift is worked out from the whole span and added to every vertex, so the shape is kept.
    const int d = ws_hud_shift(lo, hi - lo);
    for (int i = 0; i < count; ++i) x[i] += d;
}

int ws_is_split_divider(int x0, int y0, int x1, int y1, int flag1, int flag2) {
    if (flag1 || flag2 || ws_model.mode != 2 || !ws_native_wide_on() || ws_frame_is_2d(0)) return 0;
    int base = 0;
    if (!ws_native_wide_geometry(&base, nullptr)) return 0;
    // The centre is in display coordinates, so the draw offset is added to x0 and x1 before they
    // are compared.
    const int c = ws_display_x() + base / 2, off = gpu_state.offset_x;
    int height = gpu_visible_height();
    if (height <= 0) height = 240;
    return x0 + off >= c - 1 && x1 + off <= c + 1 && x0 < x1 && y0 <= 0 && y1 >= height;
}

}  // extern "C"
