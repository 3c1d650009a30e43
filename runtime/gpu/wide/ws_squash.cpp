// HUD squash and HUD scale of rectangles, sprites, quads and vertex lists, with the
// anchors they are squeezed about: a packet-cache value, the list's text anchor, an
// owner's HUD box, the auto UI ring's group, or the element's third of the screen.
#include "gpu/wide/ws_squash.h"

#include <math.h>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_ring.h"

namespace {

// Squeezes HUD geometry towards an anchor by the ratio sq_den / sq_num, and shrinks some of it
// further by a HUD scale percentage. Rectangles go through ws_squash_rect, which tries its anchor
// sources in a fixed order and stops at the first that applies; quads and vertex lists use the HUD
// boxes or the UI ring. The shared sq record holds the configured boxes and text data as well as
// short-lived results. A rectangle's tilt and scaled flag must be read before the next rectangle
// call clears them.
constexpr int kMaxBoxes = 4;

// Boxes and text are configuration and survive ws_squash_reset. The text anchor lasts for one
// display list, while the tilt, its fractions and scaled describe the latest rectangle.
struct Squash {
    WsHudBox boxes[kMaxBoxes];
    int box_count = 0;
    WsHudText text{};
    int text_anchor_valid = 0;
    int32_t text_anchor = 0;
    int tilt = 0;
    float left_fraction = 0, right_fraction = 0;
    int scaled = 0;
};
Squash sq;

// The horizontal factor is den / num: with sq_num 4 and sq_den 3, a width of 320 becomes 240.
int num() { return ws_model.sq_num; }
int den() { return ws_model.sq_den; }
// Equal values mean no squeeze, and requiring a positive num protects the divisions in the code
// that runs behind this test.
bool active() { return ws_model.sq_num != ws_model.sq_den && ws_model.sq_num > 0 && !ws_frame_is_2d(0); }

// n / d rounded half away from zero (d > 0).
int64_t div_half_away(int64_t n, int64_t d) { return (n + (n < 0 ? -(d / 2) : d / 2)) / d; }

// Applies the squeeze and the percentage in one division, so rounding happens once. With num 4,
// den 3, s 80 and anchor 0, 100 becomes 100 * 3 * 80 / 400 = 60.
int32_t squeeze_scaled(int32_t v, int32_t a, int s) {
    return a + int32_t(div_half_away(int64_t(v - a) * den() * s, int64_t(num()) * 100));
}
int32_t scale_y(int32_t v, int32_t a, int s) { return a + int32_t(div_half_away(int64_t(v - a) * s, 100)); }

// Never gives less than 1, because ws_squash_rect returns this width and its callers read 0 as
// unchanged. With 3/4, a width of 101 becomes (303 + 2) / 4 = 76.
int32_t squashed_width(int32_t w) {
    const int64_t r = (int64_t(w) * den() + num() / 2) / num();
    return r > 1 ? int32_t(r) : 1;
}

int display_height() {
    const int h = gpu_visible_height();
    return h > 0 ? h : 240;
}

// Texture page numbers count in steps of 64 across and 256 down, so page x 10 matches a font at x
// 640.
bool font_page_current() {
    const GpuState& g = gpu_state;
    return g.texpage_x * 64 == sq.text.font_x && g.texpage_y * 256 == sq.text.font_y;
}

void drop_tilt() {
    sq.tilt = 0;
    sq.left_fraction = sq.right_fraction = 0;
}

// The first box holding the element whole, under the owner rules; -1 for none.
int find_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool rectangle) {
    if (sq.box_count == 0 || !active() || gpu_prim_cached_flat() || !gpu_hud_owner_known()) return -1;
    if (x1 <= x0 || y1 <= y0) return -1;
    const bool inside = gpu_dma_list_inside_owner();
    // Outside the owner's list, just rectangles may use a box, and not before one has been armed.
    if (!inside && (!rectangle || gpu_hud_boxes_armed() == 0)) return -1;
    for (int i = 0; i < sq.box_count; ++i) {
        const WsHudBox& b = sq.boxes[i];
        // Edges are inclusive: an element exactly as large as the box still counts as inside.
        if (x0 < b.x0 || y0 < b.y0 || x1 > b.x1 || y1 > b.y1) continue;
        if (inside) gpu_arm_hud_box(i);
        // The first enclosing box decides; if its bit is not armed, later boxes are not tried.
        return (gpu_hud_boxes_armed() >> i) & 1 ? i : -1;
    }
    return -1;
}

// Accepts an upright rectangle with its vertices in whatever order, and writes the bounds even
// when it returns false.
bool on_box_corners(const int32_t x[4], const int32_t y[4], int32_t* lo_x, int32_t* hi_x, int32_t* lo_y,
                    int32_t* hi_y) {
    int32_t a = x[0], b = x[0], c = y[0], d = y[0];
    for (int i = 1; i < 4; ++i) {
        a = x[i] < a ? x[i] : a;
        b = x[i] > b ? x[i] : b;
        c = y[i] < c ? y[i] : c;
        d = y[i] > d ? y[i] : d;
    }
    *lo_x = a, *hi_x = b, *lo_y = c, *hi_y = d;
    // A quad with no width or no height would put several corners on the same spot.
    if (a == b || c == d) return false;
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
        if ((x[i] != a && x[i] != b) || (y[i] != c && y[i] != d)) return false;
        // One bit per corner; 15 means that all four are present, so a quad that uses one corner
        // twice is refused.
        seen |= 1 << ((x[i] == b ? 1 : 0) + (y[i] == d ? 2 : 0));
    }
    return seen == 15;
}

// Where a centred ring item's copy goes while its packet is replayed once per half.
int32_t ring_pass_offset() {
    // On a display 320 wide, pass 0 gives 80 - 160 = -80 and the other pass 240 - 160 = 80. A
    // negative pass means no replay and no shift.
    const int k = ws_ring_pass(), w = ws_display_width();
    return k < 0 ? 0 : (k == 0 ? w : 3 * w) / 4 - w / 2;
}

// The ring item's squeeze on every vertex.
void ring_squash(int32_t x[], int32_t y[], int count, const WsRingItem& item) {
    const double f = ws_sprite_scale();
    const int32_t o = ring_pass_offset();
    for (int i = 0; i < count; ++i) {
        // Vertices move relative to the item's anchor, and the pass offset is added afterwards so
        // that it is not scaled.
        const int32_t a = item.anchor_x;
        x[i] = o + (f == 1.0 ? ws_squash_about(x[i], a)
                             : a + int32_t(lround((x[i] - a) * double(den()) / num() * f)));
        // Height changes just when the sprite scale shrinks; the aspect squeeze itself is
        // horizontal.
        if (f < 1.0) y[i] = item.anchor_y + int32_t(lround((y[i] - item.anchor_y) * f));
    }
    ++ws_ring.transforms;
}

// Picks an anchor between the screen centre and the nearer edge, depending on how far out the run
// lies. On a 320 display, x 16 and w 8 give e 40, g 1800, h 1280 and l 616, so m is 295 and the
// anchor 25; the mirrored run at x 296 gets 295.
int32_t text_anchor(int32_t x, int32_t w) {
    // The first run in a list fixes the anchor for the rest, so the letters of a line keep their
    // spacing.
    if (sq.text_anchor_valid) return sq.text_anchor;
    const int d = ws_display_width();
    int32_t a = d / 2;
    if (w < d) {
        const int e = 2 * x + w, g = 3 * (e < d ? 2 * d - e : e), h = (5 * d < 12 * w ? 3 : 4) * d;
        if (g > h) {
            const int64_t l = 6 * d - 3 * w - h;
            if (l != 0) {
                // Limits the blend, so a run starting at or beyond the left edge gets anchor 0 and
                // its mirror image gets d.
                const int64_t least = l < g - h ? l : g - h;
                const int32_t m = int32_t((l + (least + l) * d) / (2 * l));
                a = e < d ? d - m : m;
            }
        }
    }
    sq.text_anchor = a;
    sq.text_anchor_valid = 1;
    return a;
}

}  // namespace

extern "C" {

// With num 4 and den 3, x 100 about 160 becomes 160 - 45 = 115. This does not consult active(), so
// callers decide whether a squeeze applies.
int32_t ws_squash_about(int32_t x, int32_t a) {
    if (num() <= 0) return x;
    return a + int32_t(div_half_away(int64_t(x - a) * den(), num()));
}

double ws_squash_factor(void) { return active() ? double(den()) / num() : 1.0; }

int ws_capture_slot_rect(int32_t* x, int32_t w) {
    // A slot that spans the full 320 keeps its place and width, as does everything while the
    // capture is not squeezed.
    if (!gpu_capture_squeezed() || w <= 0 || (*x <= 0 && *x + w >= 320)) return w;
    // Both edges are squeezed and the width is their difference, so neighbouring slots still meet:
    // x 0, w 160 becomes x 40, w 120 at 3/4.
    const int32_t left = ws_squash_about(*x, 160), right = ws_squash_about(*x + w, 160);
    *x = left;
    return right - left > 1 ? right - left : 1;
}

int ws_anchor_from_packet_cache(int32_t* anchor) {
    if (!active()) return 0;
    return gpu_packet_cache_value(anchor);
}

int32_t ws_anchor_by_position(int32_t x, int32_t w) {
    const int d = ws_display_width();
    // b is twice the element's centre, which keeps the tests for thirds in whole numbers.
    int b = 2 * x + w;
    const int32_t text = gpu_dma_list_inside_owner() ? 0 : sq.text.width;
    // An element exactly as wide as the HUD text, centred in the right third but starting no later
    // than two thirds across, counts as centred. With d 320, a 200 wide text at x 120 anchors at
    // 160 instead of 320.
    if (w == text && 4 * d < 6 * x + 3 * w && 2 * d >= 3 * x) b = d;
    if (3 * b < 2 * d) return 0;
    if (4 * d < 3 * b) return d;
    return d / 2;
}

// Returns the new width, or 0 when this is not a font run from the owner's list and x is
// untouched.
int ws_squash_text_run(int32_t* x, int32_t w) {
    drop_tilt();
    if (!gpu_dma_list_inside_owner() || w <= 0 || !font_page_current()) return 0;
    const int32_t a = text_anchor(*x, w);
    const int32_t left = ws_squash_about(*x, a), right = ws_squash_about(*x + w, a);
    // The run has shrunk to nothing, so one pixel is kept and no tilt is recorded.
    if (left >= right) {
        *x = left;
        return 1;
    }
    const double f = double(den()) / num();
    const int t = ws_display_width() + ws_display_x();
    int32_t width = right - left;
    // The fractions are the exact edge minus the rounded one. With anchor 25, x 16, w 8 and 3/4,
    // the left edge is exactly 18.25 and rounds to 18, leaving 0.25.
    sq.right_fraction = float((*x + w - a) * f + a - right);
    // A run that ended one pixel short of the display's right edge is stretched to reach it when
    // rounding lands within two pixels, and the right fraction is then dropped.
    if (t == *x + w + 1 && right >= t - 2 && right <= t) {
        width = t - left;
        sq.right_fraction = 0;
    }
    sq.left_fraction = float((*x - a) * f + a - left);
    sq.tilt = 1;
    *x = left;
    return width;
}

// Returns the new width, or 0 with all four values unchanged, so the caller can fall back to the
// plain squeeze.
int ws_hud_scale_rect(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
    const int s = ws_model.hud_scale, d = ws_display_width(), b = display_height();
    // Works for percentages from 50 to 99; 100 means that there is nothing to shrink.
    if (s >= 100 || s < 50 || *w <= 0 || *h <= 0 || d <= 0 || den() <= 0 || num() <= 0) return 0;
    int m = 2 * *x + *w;
    if (*w == sq.text.width && 4 * d < 6 * *x + 3 * *w && 2 * d >= 3 * *x) m = d;
    // t is six times the vertical centre, so comparing it with 2b and 4b splits the height into
    // thirds.
    const int t = 6 * *y + 3 * *h;
    const int row = t < 2 * b ? 0 : (4 * b >= t ? b / 2 : b);
    int ax, ay;
    if (3 * m < 2 * d) {
        ax = 0, ay = row;
    } else if (4 * d >= 3 * m) {
        // In the middle column just the top third is scaled; with height 240, y 100 and h 10 give
        // t 630, which is not below 480, so the call returns 0.
        if (t >= 2 * b) return 0;
        ax = d / 2, ay = 0;
    } else {
        ax = d, ay = row;
    }
    const int32_t left = squeeze_scaled(*x, ax, s), right = squeeze_scaled(*x + *w, ax, s);
    const int32_t top = scale_y(*y, ay, s), bottom = scale_y(*y + *h, ay, s);
    *x = left;
    *w = right - left > 1 ? right - left : 1;
    *y = top;
    *h = bottom - top > 1 ? bottom - top : 1;
    return *w;
}

// Handles upright quads from the owner's list that lie within an armed box; the other quads are
// left for ws_squash_quad.
int ws_box_squash_quad(int32_t x[4], int32_t y[4]) {
    int32_t x0, x1, y0, y1;
    if (!gpu_dma_list_inside_owner() || !on_box_corners(x, y, &x0, &x1, &y0, &y1)) return 0;
    const int i = find_box(x0, y0, x1, y1, false);
    if (i < 0) return 0;
    const WsHudBox& b = sq.boxes[i];
    for (int k = 0; k < 4; ++k) {
        x[k] = squeeze_scaled(x[k], b.anchor_x, ws_model.hud_scale);
        y[k] = scale_y(y[k], b.anchor_y, ws_model.hud_scale);
    }
    return 1;
}

// Returns the new width, or 0 when the rectangle keeps its own size. Position and height are
// changed in place.
int ws_squash_rect(int32_t* x, int32_t* y, int32_t w, int32_t* h) {
    sq.scaled = 0;
    drop_tilt();
    // Tested before active(), so a squeezed capture is handled even when the normal squeeze is
    // off.
    if (gpu_capture_squeezed()) return ws_capture_slot_rect(x, w);
    if (!active()) return 0;
    int32_t a;
    if (ws_anchor_from_packet_cache(&a)) {
        *x = ws_squash_about(*x, a);
        return squashed_width(w);
    }
    if (const int r = ws_squash_text_run(x, w)) return r;
    const int box = find_box(*x, *y, *x + w, *y + *h, true);
    if (box >= 0) {
        const WsHudBox& b = sq.boxes[box];
        const int s = ws_model.hud_scale;
        // Scales the edges rather than the sizes, so elements that touch inside a box still touch
        // afterwards.
        const int32_t left = squeeze_scaled(*x, b.anchor_x, s), right = squeeze_scaled(*x + w, b.anchor_x, s);
        const int32_t top = scale_y(*y, b.anchor_y, s), bottom = scale_y(*y + *h, b.anchor_y, s);
        *x = left;
        *y = top;
        *h = bottom - top > 1 ? bottom - top : 1;
        sq.scaled = 1;
        return right - left > 1 ? right - left : 1;
    }
    const int d = ws_display_width(), height = display_height();
    const bool in_view = *x > 0 || *x + w < d || *y > 0 || *y + w < height;
    if (w > 0 && !gpu_prim_cached_flat() && in_view && (2 * w <= d || 4 * w <= height)) {
        if (const WsRingItem* item = ws_ring_lookup()) {
            // A replayed rectangle moves to its half like a quad; drawn twice in one
            // place it would blend twice.
            *x = ring_pass_offset() + ws_squash_about(*x, item->anchor_x);
            ++ws_ring.transforms;
            const int32_t r = int32_t(lround(double(w) * den() / num()));
            return r > 1 ? r : 1;
        }
    }
    // The sources above work without this switch; it governs the two position-based fallbacks
    // below.
    if (!ws_model.hud_squash) return 0;
    // The scaler overwrites the width it is given, so it gets a copy, and w stays intact for the
    // last fallback.
    int32_t sw = w;
    if (ws_hud_scale_rect(x, y, &sw, h)) {
        sq.scaled = 1;
        return sw;
    }
    *x = ws_squash_about(*x, ws_anchor_by_position(*x, w));
    return squashed_width(w);
}

// Arbitrary vertices can move just as part of a UI ring item; without one they stay put and the
// result is 0.
int ws_squash_vertices(int32_t x[], int32_t y[], int count) {
    if (count <= 0 || !active() || gpu_prim_cached_flat()) return 0;
    const WsRingItem* item = ws_ring_lookup();
    if (!item) return 0;
    ring_squash(x, y, count, *item);
    return 1;
}

int ws_squash_quad(int32_t x[4], int32_t y[4]) {
    if (!active() || gpu_prim_cached_flat()) return 0;
    int32_t x0, x1, y0, y1;
    // A quad that is not an upright rectangle skips the size test below and depends on the ring
    // lookup alone.
    if (!on_box_corners(x, y, &x0, &x1, &y0, &y1)) return ws_squash_vertices(x, y, 4);
    const int d = ws_display_width(), h = display_height();
    const bool covers = x0 <= 0 && x1 >= d && y0 <= 0 && y1 >= h;
    // Leaves full-screen quads and large panels alone. On 320 by 240, a 200 by 100 quad is
    // skipped, while a 200 by 50 strip may still be squeezed.
    if (covers || (2 * (x1 - x0) > d && 4 * (y1 - y0) > h)) return 0;
    const WsRingItem* item = ws_ring_lookup();
    if (!item) return 0;
    ring_squash(x, y, 4, *item);
    return 1;
}

// Hands the tilt over once: reading it clears it, so a later primitive cannot pick up the
// fractions of an earlier run. Either pointer may be null.
int ws_take_text_tilt(float* left, float* right) {
    if (!sq.tilt) return 0;
    if (left) *left = sq.left_fraction;
    if (right) *right = sq.right_fraction;
    drop_tilt();
    return 1;
}

int ws_squash_rect_scaled(void) { return sq.scaled; }

// Copies at most kMaxBoxes boxes and returns how many were kept; null or a negative count removes
// them. Array positions matter, since the armed bits use the same indexes.
int ws_set_hud_boxes(uint32_t owner_pointer_address, uint32_t window_length, const WsHudBox* boxes, int count) {
    if (!boxes || count < 0) count = 0;
    if (count > kMaxBoxes) count = kMaxBoxes;
    for (int i = 0; i < count; ++i) sq.boxes[i] = boxes[i];
    sq.box_count = count;
    gpu_set_hud_owner(owner_pointer_address, window_length, count);
    return count;
}

void ws_set_hud_text_width(int32_t width) { sq.text.width = width > 0 ? width : 0; }

void ws_set_hud_font_page(int32_t x, int32_t y) {
    sq.text.font_x = x;
    sq.text.font_y = y;
}

void ws_set_hud_text_stroke(int32_t palette_x, int32_t palette_y, int32_t page_x, int32_t page_y) {
    const int32_t v[4] = {palette_x, palette_y, page_x, page_y};
    for (int i = 0; i < 4; ++i) sq.text.stroke[i] = v[i];
    sq.text.stroke_set = 1;
}

void ws_set_hud_text_stroke_style(int32_t page_x, int32_t page_y, int32_t box_u, int32_t box_v, int32_t box_w,
                                  int32_t box_h) {
    const int32_t v[6] = {page_x, page_y, box_u, box_v, box_w, box_h};
    for (int i = 0; i < 6; ++i) sq.text.style[i] = v[i];
    sq.text.style_set = 1;
}

const WsHudText* ws_hud_text(void) { return &sq.text; }
// Clears the width, the font page, and both stroke records with their set flags together.
void ws_clear_hud_text(void) { sq.text = WsHudText{}; }
void ws_set_hud_squash(int on) { ws_model.hud_squash = on ? 1 : 0; }
int ws_hud_squash(void) { return ws_model.hud_squash; }

// Lets the next list choose its own text anchor; without this it would reuse the one from the list
// before.
void ws_squash_list_end(void) { sq.text_anchor_valid = 0; }

// Drops per-list and per-rectangle results but keeps the boxes, the text settings and the squash
// switch.
void ws_squash_reset(void) {
    sq.text_anchor_valid = 0;
    sq.scaled = 0;
    drop_tilt();
}

}  // extern "C"
