// Two per-primitive signs the mode-2 2D decision reads: polygons reaching well past the
// display's sides (the 3D world), and whether a frame's textured rectangles form a
// backdrop picture that stops short of the wide margins (a 2D screen).
#include "gpu/wide/ws_backdrop.h"

#include <string.h>

#include "gpu/display/gpu_display.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_prims.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_ring.h"
#include "gpu/wide/ws_squash.h"

namespace {

// Collects, per frame, which cells of the wide picture textured rectangles cover, and judges them
// once: at the first non-rectangle primitive after them, or when the next frame's first primitive
// arrives. The verdict asks whether they fill the display yet leave a margin open. Cell data lives
// in cov and is cleared per frame, while cov.r keeps the verdict and the history of short frames.
// Separately, off counts polygons reaching past the display and writes its marks into ws_model.
constexpr int kMaxColumns = 1024, kCell = 8, kInward = 3, kShortWindow = 6;

struct Offscreen {
    uint32_t frame = 0, count = 0, previous = 0;
    int recorded = 0;
};
Offscreen off;

// One record serves the current frame. The initial frame number makes the first ordinary frame
// differ, so reset_record runs before the first rectangle is marked. The result r is left alone by
// that reset, because the two-in-a-row test compares frames.
struct Coverage {
    uint32_t frame = 0xFFFFFFFFu;
    int width = 0, height = 0, extra = 0, origin = 0, columns = 0, band_h = 1, bands = 0;
    uint32_t bits[kMaxColumns];
    uint32_t sprites = 0;
    int32_t min_x = 0, max_x = 0;
    bool in_run = false, evaluated = false;
    WsBackdropResult r{};
};
Coverage cov;

int bits_set(uint32_t v) { return __builtin_popcount(v); }

void reset_record(uint32_t frame) {
    Coverage& c = cov;
    c.frame = frame;
    c.width = ws_display_width();
    c.height = gpu_visible_height() > 0 ? gpu_visible_height() : 240;
    c.extra = ws_wide_extra();
    c.origin = -c.extra;
    // Rounded up so a partial last column still exists: width 320 and extra 53 give (106 + 320 +
    // 7) / 8 = 54 columns starting at x -53.
    c.columns = (2 * c.extra + c.width + kCell - 1) / kCell;
    if (c.columns > kMaxColumns) {
        c.columns = kMaxColumns;
        // With the column count capped, the covered span is centred on the display, so both
        // margins lose the same amount.
        c.origin = (c.width - kCell * kMaxColumns) / 2;
    }
    // Rounding the band height up keeps the bands within the 32 bits of a column: height 240 gives
    // bands of 8 lines and 30 of them.
    c.band_h = (c.height + 31) / 32;
    c.bands = (c.height + c.band_h - 1) / c.band_h;
    memset(c.bits, 0, sizeof c.bits);
    c.sprites = 0;
    c.min_x = 2147483647;
    c.max_x = -2147483647 - 1;
    c.in_run = c.evaluated = false;
}

int column_of(int32_t x) { return (x - cov.origin) / kCell; }

uint32_t band_mask(int32_t y, int32_t h) {
    const Coverage& c = cov;
    int first = (y < 0 ? 0 : y) / c.band_h, last = (y + h - 1) / c.band_h;
    if (y + h <= 0 || first >= c.bands) return 0;
    if (last >= c.bands) last = c.bands - 1;
    uint32_t m = 0;
    for (int b = first; b <= last; ++b) m |= 1u << b;
    return m;
}

void mark_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    Coverage& c = cov;
    const uint32_t m = band_mask(y, h);
    if (w <= 2 * kInward || m == 0) return;
    // Trimming 3 pixels from each end keeps a slight overlap from marking a column. A rectangle 8
    // wide at offset 6 is trimmed to offsets 9 to 10 and marks column 1 alone.
    const int32_t left = x + kInward - c.origin, right = x + w - kInward - c.origin;
    int first = left < 0 ? 0 : left / kCell, last = (right - 1) / kCell;
    // Needed because division truncates toward zero: a rectangle ending just left of the span
    // would otherwise mark column 0.
    if (right <= 0) return;
    if (last >= c.columns) last = c.columns - 1;
    for (int col = first; col <= last; ++col) c.bits[col] |= m;
}

int percent(uint64_t set, uint64_t all) { return all ? int(set * 100 / all) : 0; }

void evaluate() {
    Coverage& c = cov;
    WsBackdropResult& r = c.r;
    c.evaluated = true;
    c.in_run = false;
    ++r.evaluations;
    r.eval_frame = c.frame;
    r.rects = c.sprites;
    r.x[0] = c.min_x;
    r.x[1] = c.max_x;
    // Shifting a 32-bit value by 32 is undefined, so a full set of bands gets its mask directly.
    const uint32_t all = c.bands >= 32 ? 0xFFFFFFFFu : (1u << c.bands) - 1;
    const int c0 = column_of(0), c1 = column_of(c.width - 1);
    uint64_t set = 0;
    for (int col = c0; col <= c1 && col < c.columns; ++col) set += uint64_t(bits_set(c.bits[col] & all));
    r.canon_pct = uint32_t(percent(set, uint64_t(c1 - c0 + 1) * uint64_t(c.bands)));
    r.full = r.canon_pct >= 90;
    r.short_ = 0;
    r.left_pct = r.right_pct = 0;
    // A frame that does not fill the display leaves the short history as it was.
    if (!r.full) return;
    uint32_t mask = 0;
    // Only bands at least nine tenths filled inside the display are demanded of the margins, so a
    // row the picture itself leaves open does not count against them. With 41 display columns a
    // band needs 37.
    for (int b = 0; b < c.bands; ++b) {
        int n = 0;
        for (int col = c0; col <= c1 && col < c.columns; ++col) n += (c.bits[col] >> b) & 1;
        if (n * 10 >= (c1 - c0 + 1) * 9) mask |= 1u << b;
    }
    auto margin = [&](int from, int to) {
        uint64_t got = 0, want = 0;
        for (int col = from; col <= to; ++col) {
            got += uint64_t(bits_set(c.bits[col] & mask));
            want += uint64_t(bits_set(mask));
        }
        return want ? percent(got, want) : 100;
    };
    r.left_pct = uint32_t(margin(0, c0 - 1));
    r.right_pct = uint32_t(margin(c1 + 1, c.columns - 1));
    const bool past = c.min_x < 0 && c.max_x > c.width;
    // Full margins alone are not enough: the rectangles must also have reached past both display
    // sides, or the frame counts as short.
    if (r.left_pct >= 100 && r.right_pct >= 100 && past) return;
    r.short_ = 1;
    ++r.short_frames;
    // Must run before last_short is overwritten below. Short frames 100 and 106 set the flag, 100
    // and 107 clear it.
    r.short_twice = r.short_seen && c.frame - r.last_short <= kShortWindow;
    r.previous_short = r.last_short;
    r.last_short = c.frame;
    r.short_seen = 1;
}

}  // namespace

extern "C" {

void ws_note_offscreen_polygon(uint32_t opcode) {
    if (opcode < 0x20 || opcode > 0x3F) return;
    WsModel& s = ws_model;
    if (off.frame != s.frame) {
        off.previous = off.frame + 1 == s.frame ? off.count : 0;
        off.frame = s.frame;
        off.count = 0;
        off.recorded = 0;
    }
    int32_t lo, hi;
    gpu_prim_x_range(opcode, &lo, &hi);
    if (lo >= -24 && hi <= ws_display_width() + 24) return;
    if (gpu_prim_cached_flat()) return;
    // The count goes on rising after the fourth polygon, since the next frame reads it as
    // previous, but the marks are written once per frame.
    if (++off.count <= 3 || off.recorded) return;
    off.recorded = 1;
    // Compares with the older mark before replacing it: marks in frames 10 and 11 set mark_3d to
    // 11.
    if (s.mark_ovh + 1 == s.frame) s.mark_3d = s.frame;
    s.mark_ovh = s.frame;
}

uint32_t ws_offscreen_previous_count(void) { return off.previous; }

void ws_backdrop_coverage(uint32_t opcode) {
    if (ws_model.mode != 2 || ws_wide_extra() < 1) return;
    const uint32_t frame = ws_model.frame;
    if (frame != cov.frame) {
        // A frame that ended in the middle of its rectangles is judged here, before its cells are
        // cleared, and is credited to its own frame number.
        if (cov.in_run && !cov.evaluated) evaluate();
        reset_record(frame);
    }
    const bool rect = opcode >= 0x60 && opcode <= 0x7F;
    if (!rect) {
        if (cov.in_run && !cov.evaluated) evaluate();
        return;
    }
    // Skipped rectangles, such as untextured ones, neither add coverage nor end the run. After the
    // verdict, later rectangles of the frame are ignored.
    if (!(opcode & 0x04) || cov.evaluated || gpu_prim_cached_flat() || gpu_prim_is_backdrop()) return;
    const uint32_t* words = gpu_state.cmd_words;
    int32_t x, y, w, h;
    gpu_decode_vertex(words[1], &x, &y);
    static const int32_t kSize[4] = {0, 1, 8, 16};
    // Bits 3 and 4 of the opcode choose the size: 0x74 gives 8 by 8, 0x7C gives 16 by 16. Zero
    // means the size is in the fourth command word.
    w = h = kSize[(opcode >> 3) & 3];
    if (w == 0) {
        w = int32_t(words[3] & 0x3FF);
        h = int32_t((words[3] >> 16) & 0x1FF);
    }
    cov.in_run = true;
    ++cov.sprites;
    if (x < cov.min_x) cov.min_x = x;
    if (x + w > cov.max_x) cov.max_x = x + w;
    mark_rect(x, y, w, h);
}

const WsBackdropResult* ws_backdrop_result(void) { return &cov.r; }

int ws_backdrop_short_twice(void) {
    const WsBackdropResult& r = cov.r;
    // The age is checked again here because short_twice stays set until another short frame is
    // evaluated.
    return r.short_twice && ws_model.frame - r.last_short <= uint32_t(kShortWindow);
}

void ws_backdrop_reset(void) {
    cov = Coverage{};
    off = Offscreen{};
}

void ws_forget_list_state(void) {
    ws_backdrop_reset();
    ws_squash_reset();
    ws_ring_clear_list();
}

}  // extern "C"
