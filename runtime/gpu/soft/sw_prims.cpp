// Rectangles, sprites and lines of the software renderer.
#include <stdint.h>

#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_internal.h"
#include "gpu/soft/sw_renderer.h"

namespace {

// Draws rectangles, sprites and lines into each target that sw_targets supplies for the primitive.
// Callers pass native coordinates; the code here converts them and multiplies sizes by the scale
// for each target, then hands single pixels to sw_plot_flat or sw_plot_texel, which apply
// clipping, masking and blending. Rectangles and sprites first trim their loops with visible,
// while lines rely on the clip test of the plot function. Colour modulation, filtering, blending
// and wide-display settings come from the shared sw state, so they must be set before the draw
// call.
int max_i(int a, int b) { return a > b ? a : b; }
int min_i(int a, int b) { return a < b ? a : b; }

// The columns [k_begin, k_end) and rows [i_begin, i_end) of a w x h block at (x, y)
// that can land inside the target's clip rectangle.
struct Visible {
    // Offsets count from the block's own corner, not from the target's, so a sprite cut off at the
    // left still picks the right texels. A begin at or past its end means nothing to draw.
    int k_begin, k_end, i_begin, i_end;
};

// The clip bounds are inclusive, hence the + 1. With clip columns 10 to 19, x = 5 and w = 20, k
// runs from 5 up to but not including 15, which is columns 10 to 19. A zero or negative size gives
// an empty range.
Visible visible(const SwTarget& t, int x, int y, int w, int h) {
    return {max_i(0, t.clip_x1 - x), min_i(w, t.clip_x2 + 1 - x), max_i(0, t.clip_y1 - y),
            min_i(h, t.clip_y2 + 1 - y)};
}

void fill_flat_rect(const SwTarget& t, int x, int y, int w, int h, uint16_t color) {
    const Visible vis = visible(t, x, y, w, h);
    for (int i = vis.i_begin; i < vis.i_end; ++i)
        for (int k = vis.k_begin; k < vis.k_end; ++k) sw_plot_flat(t, x + k, y + i, color);
}

// A rectangle covering the whole displayed width fills the wide buffer across.
bool spans_display(int x, int w) {
    // The part of the wide buffer between its two margins: a width of 426 with margins of 53
    // leaves 320.
    const int inner = sw.wide_width - 2 * sw.wide_margin;
    // Without inner > 0, a wide width of 0 would let ordinary rectangles pass as full-width ones.
    return inner > 0 && x <= sw.wide_display_x && x + w >= sw.wide_display_x + inner;
}

// A native point becomes a block of scale by scale pixels, so a line keeps its relative thickness:
// at scale 3 each point covers 9 pixels.
void plot_line_point(const SwTarget* targets, int n, int x, int y, uint16_t color) {
    for (int ti = 0; ti < n; ++ti) {
        const SwTarget& t = targets[ti];
        const int px = sw_target_x(t, x), py = sw_target_y(t, y);
        for (int i = 0; i < t.scale; ++i)
            for (int j = 0; j < t.scale; ++j) sw_plot_flat(t, px + j, py + i, color);
    }
}

// Equal coordinates give -1, which is never applied: in both line walks an axis with no distance
// to cover does not step.
int step_toward(int from, int to) { return from < to ? 1 : -1; }

// One axis of a sprite: texels from start over span texels across extent target
// pixels, backwards from start when flipped.
struct SpriteAxis {
    // The span is in texels and the extent in target pixels. Both methods divide by the extent; an
    // extent of zero or less makes the visible range empty, so the loops never reach the division.
    int start, span;
    int64_t extent;
    bool flipped;

    int texel(int k) const {
        // The product is formed in 64 bits so that a large k times span cannot overflow before the
        // division. A span of 16 over an extent of 32 puts k = 5 on step 2.
        const int step = (int)((int64_t)k * span / extent);
        // The mask wraps coordinates within 256 texels in both directions: 250 + 10 becomes 4, and
        // 2 - 5 becomes 253.
        return (flipped ? start - step : start + step) & 0xFF;
    }
    // A flipped axis samples the mirror image: texel start - j covers the same part of
    // its pixel that texel start + j covers unflipped.
    float position(int k, float offset) const {
        const float step = (float)k * (float)span / (float)extent;
        // At scale 1 the offset is 0.484375, so start 10 and k = 0 sample 10.484375 unflipped and
        // 10.515625 flipped, both inside texel 10.
        return flipped ? (float)start + 1.0f - (step + offset) : (float)start + step + offset;
    }
};

void draw_sprite_block(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y, int texpage,
                       int flip) {
    const bool flip_x = flip & RENDERER_FLIP_X, flip_y = flip & RENDERER_FLIP_Y;
    // The clamp rectangle must be in place before the filtered fetches below. It is in texels, so
    // one setting serves all targets.
    if (sw.filter) sw_set_uv_limits_rect(u0, v0, renderer_flip_end(u0, u1, flip_x), renderer_flip_end(v0, v1, flip_y));
    SwTarget targets[3];
    const int n = sw_targets(targets);
    for (int ti = 0; ti < n; ++ti) {
        const SwTarget& t = targets[ti];
        const int s = t.scale, px = sw_target_x(t, x), py = sw_target_y(t, y);
        // The extent grows with the target's scale while the span does not: w = 8 at scale 2 gives
        // 16 pixels over 8 texels, so k = 3 shows texel u0 + 1.
        const SpriteAxis au{u0, u1 - u0, (int64_t)w * s, flip_x};
        const SpriteAxis av{v0, v1 - v0, (int64_t)h * s, flip_y};
        const Visible vis = visible(t, px, py, (int)au.extent, (int)av.extent);
        const float o = sw_filter_offset(s);
        for (int i = vis.i_begin; i < vis.i_end; ++i) {
            const int tv = av.texel(i);
            const float fv = av.position(i, o);
            for (int k = vis.k_begin; k < vis.k_end; ++k) {
                const uint16_t texel = sw.filter
                                           ? sw_fetch_texel_filtered(au.position(k, o), fv, texpage, clut_x, clut_y)
                                           : sw_fetch_texel(au.texel(k), tv, texpage, clut_x, clut_y);
                // Position comes from k and i even when columns or rows were trimmed. A texel of 0
                // leaves the pixel as it was.
                sw_plot_texel(t, px + k, py + i, texel, sw.mod_r, sw.mod_g, sw.mod_b, sw.raw);
            }
        }
    }
}

}  // namespace

extern "C" {

void sw_renderer_draw_rect(int x, int y, int w, int h, uint16_t color) {
    SwTarget targets[3];
    const int n = sw_targets(targets);
    for (int i = 0; i < n; ++i) {
        const SwTarget& t = targets[i];
        const int s = t.scale;
        // The fill starts at column 0 and takes the target's full width, so the margins are
        // covered too; the plain mapping would colour only the displayed part.
        if (t.kind == SwTargetKind::wide && spans_display(x, w))
            fill_flat_rect(t, 0, y * s, t.width, h * s, color);
        else
            fill_flat_rect(t, sw_target_x(t, x), sw_target_y(t, y), w * s, h * s, color);
    }
}

void sw_renderer_draw_sprite(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage, int flip) {
    // Texel u + k / s on a target of scale s: the stretched form with a texel a pixel.
    draw_sprite_block(x, y, w, h, u, v, u + w, v + h, clut_x, clut_y, texpage, flip);
}

void sw_renderer_draw_sprite_uv(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                                int texpage, int flip) {
    // Returns before draw_sprite_block, so an empty sprite does not change the filter's clamp
    // rectangle either.
    if (w <= 0 || h <= 0) return;
    draw_sprite_block(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage, flip);
}

// Bresenham's walk with dy kept negative, so one error term serves all directions. From (0, 0) to
// (3, 1) err starts at 2 and the points are (0, 0), (1, 0), (2, 1) and (3, 1).
void sw_renderer_draw_line(int x0, int y0, int x1, int y1, uint16_t color) {
    SwTarget targets[3];
    const int n = sw_targets(targets);
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
    const int sx = step_toward(x0, x1), sy = step_toward(y0, y1);
    int err = dx + dy, x = x0, y = y0;
    for (;;) {
        plot_line_point(targets, n, x, y, color);
        // Tested after plotting, so the end point is drawn and a line of no length gives one
        // point.
        if (x == x1 && y == y1) break;
        // Both tests below need the error from before this step; a diagonal move happens when both
        // pass.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void sw_renderer_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    SwTarget targets[3];
    const int n = sw_targets(targets);
    const int dx = x1 > x0 ? x1 - x0 : x0 - x1;
    const int dy = y1 > y0 ? y1 - y0 : y0 - y1;
    // The longer axis moves on each pass, so this is the number of steps to the end point. The 1
    // avoids dividing by zero when both ends coincide.
    const int steps = max_i(dx, dy) ? max_i(dx, dy) : 1;
    const int sx = step_toward(x0, x1), sy = step_toward(y0, y1);
    // The same walk as the flat line, but dy is positive here, so its signs are reversed in the
    // tests and updates.
    int err = dx - dy, x = x0, y = y0;
    for (int k = 0;; ++k) {
        uint16_t c = 0;
        for (int shift = 0; shift < 15; shift += 5) {
            const int a = (c0 >> shift) & 0x1F, b = (c1 >> shift) & 0x1F;
            // Each 5-bit channel is interpolated separately and reaches the end colour exactly at
            // k = steps: 0 to 31 over 3 steps gives 0, 10, 20, 31. Bit 15 of the input colours is
            // not carried over.
            c |= (uint16_t)((a + (b - a) * k / steps) << shift);
        }
        plot_line_point(targets, n, x, y, c);
        if (x == x1 && y == y1) break;
        const int e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

}  // extern "C"
