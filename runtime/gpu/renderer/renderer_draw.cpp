// The drawing forwarders (slots 31-39) with their texture-replacement notices: the
// texture page before a textured draw, the drawn box as written VRAM after every draw.
#include "gpu/renderer/renderer.h"
#include "gpu/renderer/renderer_internal.h"
#include "gpu/renderer/texpack_services.h"

namespace {

int min3(int a, int b, int c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
int max3(int a, int b, int c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

// Turns a size into inclusive bounds: x 10 with w 16 covers 10 to 25. An empty rectangle gives no
// notice.
void note_rect_box(int x, int y, int w, int h) {
    if (w > 0 && h > 0) renderer_note_drawn_box(x, y, x + w - 1, y + h - 1);
}

void note_triangle_box(int x0, int y0, int x1, int y1, int x2, int y2) {
    renderer_note_drawn_box(min3(x0, x1, x2), min3(y0, y1, y2), max3(x0, x1, x2), max3(y0, y1, y2));
}

void note_line_box(int x0, int y0, int x1, int y1) {
    renderer_note_drawn_box(x0 < x1 ? x0 : x1, y0 < y1 ? y0 : y1, x0 > x1 ? x0 : x1,
                            y0 > y1 ? y0 : y1);
}

// Page notices go out only while dumping is enabled and the current kind is not OpenGL; the
// callers test this first to skip the range arithmetic.
bool texpage_notices_wanted() {
    return gpu_renderer_kind() != RENDERER_KIND_OPENGL && texpack_dumping_enabled();
}

void note_texpage(int texpage, int clut_x, int clut_y, const int uv[4]) {
    texpack_note_texpage_draw(texpage, clut_x, clut_y, uv, renderer_notice.texture_window,
                              renderer_notice.semi);
}

void note_sprite_texpage(int u0, int v0, int u1, int v1, int clut_x, int clut_y, int texpage, int flip) {
    if (!texpage_notices_wanted()) return;
    int uv[4];
    // A flipped axis runs backwards from its start: u0 16 and u1 32 become 16 toward 0, which the
    // range step turns into texels 1 to 16. Unflipped, the same values give 16 to 31.
    renderer_uv_axis_range(u0, renderer_flip_end(u0, u1, flip & RENDERER_FLIP_X), &uv[0], &uv[2]);
    renderer_uv_axis_range(v0, renderer_flip_end(v0, v1, flip & RENDERER_FLIP_Y), &uv[1], &uv[3]);
    note_texpage(texpage, clut_x, clut_y, uv);
}

void note_triangle_texpage(const int xs[3], const int ys[3], const int us[3], const int vs[3],
                           int clut_x, int clut_y, int texpage) {
    if (!texpage_notices_wanted()) return;
    int uv[4];
    // Reads the perspective flag of the triangle about to be drawn, so this has to run before the
    // draw function clears it.
    renderer_triangle_uv_rect(xs, ys, us, vs, renderer_notice.perspective, uv);
    note_texpage(texpage, clut_x, clut_y, uv);
}

// Lowers hi or raises lo by one toward the drawn texels, then spans the page when the
// range crosses a 256 boundary.
void narrow_axis(int lo, int hi, int lower_hi, int raise_lo, int* out_lo, int* out_hi) {
    // The lo < hi guards keep a one-texel range from turning inside out; the second one sees hi as
    // already lowered.
    if (lo < hi && lower_hi) --hi;
    if (lo < hi && raise_lo) ++lo;
    // 250 to 260 crosses a boundary and becomes 0 to 255, while 256 to 271 stays within one page
    // and wraps to 0 to 15.
    if ((lo >> 8) != (hi >> 8)) {
        *out_lo = 0;
        *out_hi = 255;
    } else {
        *out_lo = lo & 0xFF;
        *out_hi = hi & 0xFF;
    }
}

// Sign of the texel gradient along an axis: which end of the range is never sampled.
long long gradient_sign(const int xs[3], const int ys[3], const int t[3], long long area) {
    // This sum is the x gradient times the signed area, negated; the y sum below carries no such
    // minus. That is why only d_dx changes sign when it is picked.
    const long long d_dx = (long long)(ys[1] - ys[0]) * t[2] + (long long)(ys[0] - ys[2]) * t[1] +
                           (long long)(ys[2] - ys[1]) * t[0];
    const long long d_dy = (long long)(xs[1] - xs[0]) * t[2] + (long long)(xs[0] - xs[2]) * t[1] +
                           (long long)(xs[2] - xs[1]) * t[0];
    long long s;
    // With a slope along both screen axes neither end is ruled out, so 0 leaves the range whole.
    if (d_dx != 0 && d_dy != 0)
        s = 0;
    else if (d_dx != 0)
        s = -d_dx;
    else
        s = d_dy;
    // Divides out the winding. For corners (0,0), (16,0), (0,16) with u 0, 16, 0 the area is 256
    // and d_dx is -256, so the result is positive and the range 0 to 16 shrinks to 0 to 15.
    return area < 0 ? -s : s;
}

}  // namespace

extern "C" {

// Intersects the box with the draw area that the current table reports. The out values are written
// even when the result is 0, and then do not form a valid box.
int renderer_clip_box(int x1, int y1, int x2, int y2, int out[4]) {
    int ax1 = 0, ay1 = 0, ax2 = 0, ay2 = 0;
    renderer_get_draw_area(&ax1, &ay1, &ax2, &ay2);
    out[0] = x1 > ax1 ? x1 : ax1;
    out[1] = y1 > ay1 ? y1 : ay1;
    out[2] = x2 < ax2 ? x2 : ax2;
    out[3] = y2 < ay2 ? y2 : ay2;
    return out[0] <= out[2] && out[1] <= out[3];
}

void renderer_note_drawn_box(int x1, int y1, int x2, int y2) {
    if (!texpack_upload_hook_active()) return;
    int box[4];
    if (renderer_clip_box(x1, y1, x2, y2, box))
        texpack_note_vram_write(box[0], box[1], box[2] - box[0] + 1, box[3] - box[1] + 1);
}

void renderer_uv_axis_range(int s, int e, int* lo, int* hi) {
    // The end e is exclusive in whichever direction the range runs: 0 to 16 gives 0 to 15, and 16
    // to 0 gives 1 to 16. Equal ends leave a single texel.
    narrow_axis(s < e ? s : e, s < e ? e : s, e > s, e < s, lo, hi);
}

void renderer_triangle_uv_rect(const int xs[3], const int ys[3], const int us[3], const int vs[3],
                               int perspective, int out[4]) {
    // Twice the signed area; its sign is the winding. The products are widened to 64 bits before
    // they are subtracted.
    const long long area =
        (long long)(xs[1] - xs[0]) * (ys[2] - ys[0]) - (long long)(xs[2] - xs[0]) * (ys[1] - ys[0]);
    const int* axes[2] = {us, vs};
    for (int a = 0; a < 2; ++a) {
        const int* t = axes[a];
        // A triangle without area has no gradient, and under perspective the linear one does not
        // apply, so both keep the raw minimum and maximum.
        const long long sign = (perspective || area == 0) ? 0 : gradient_sign(xs, ys, t, area);
        narrow_axis(min3(t[0], t[1], t[2]), max3(t[0], t[1], t[2]), sign > 0, sign < 0, &out[a],
                    &out[a + 2]);
    }
}

void renderer_draw_flat_triangle(int x0, int y0, int x1, int y1, int x2, int y2, uint16_t color) {
    renderer_ops()->draw_flat_triangle(x0, y0, x1, y1, x2, y2, color);
    note_triangle_box(x0, y0, x1, y1, x2, y2);
    // The perspective flag lasts for one triangle. Every triangle function clears it, untextured
    // ones included, so it cannot carry over to the next; rectangles, sprites and lines leave it
    // alone.
    renderer_notice.perspective = 0;
}

void renderer_draw_shaded_triangle(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2,
                                   int y2, uint16_t c2) {
    renderer_ops()->draw_shaded_triangle(x0, y0, c0, x1, y1, c1, x2, y2, c2);
    note_triangle_box(x0, y0, x1, y1, x2, y2);
    renderer_notice.perspective = 0;
}

void renderer_draw_textured_triangle(int x0, int y0, int u0, int v0, int x1, int y1, int u1, int v1,
                                     int x2, int y2, int u2, int v2, int clut_x, int clut_y,
                                     int texpage) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    // Must precede both the draw and the clearing of the perspective flag, which the texel range
    // depends on.
    note_triangle_texpage(xs, ys, us, vs, clut_x, clut_y, texpage);
    renderer_ops()->draw_textured_triangle(x0, y0, u0, v0, x1, y1, u1, v1, x2, y2, u2, v2, clut_x,
                                           clut_y, texpage);
    note_triangle_box(x0, y0, x1, y1, x2, y2);
    renderer_notice.perspective = 0;
}

void renderer_draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1,
                                            int y1, int u1, int v1, uint32_t c1, int x2, int y2,
                                            int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                            int texpage, int raw) {
    const int xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2};
    const int us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
    note_triangle_texpage(xs, ys, us, vs, clut_x, clut_y, texpage);
    renderer_ops()->draw_shaded_textured_triangle(x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2,
                                                  u2, v2, c2, clut_x, clut_y, texpage, raw);
    note_triangle_box(x0, y0, x1, y1, x2, y2);
    renderer_notice.perspective = 0;
}

void renderer_draw_rect(int x, int y, int w, int h, uint16_t color) {
    renderer_ops()->draw_rect(x, y, w, h, color);
    note_rect_box(x, y, w, h);
}

void renderer_draw_sprite(int x, int y, int w, int h, int u, int v, int clut_x, int clut_y, int texpage, int flip) {
    // A sprite steps one texel per pixel, so its exclusive ends are u + w and v + h.
    note_sprite_texpage(u, v, u + w, v + h, clut_x, clut_y, texpage, flip);
    renderer_ops()->draw_sprite(x, y, w, h, u, v, clut_x, clut_y, texpage, flip);
    note_rect_box(x, y, w, h);
}

void renderer_draw_sprite_uv(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                             int texpage, int flip) {
    // Here the texel ends are given apart from the size, and u1 may lie below u0 without a flip
    // bit; the range is then narrowed from its low end.
    note_sprite_texpage(u0, v0, u1, v1, clut_x, clut_y, texpage, flip);
    renderer_ops()->draw_sprite_uv(x, y, w, h, u0, v0, u1, v1, clut_x, clut_y, texpage, flip);
    note_rect_box(x, y, w, h);
}

void renderer_draw_line(int x0, int y0, int x1, int y1, uint16_t color) {
    renderer_ops()->draw_line(x0, y0, x1, y1, color);
    // Both end points count, so a horizontal line still yields a box one pixel high.
    note_line_box(x0, y0, x1, y1);
}

void renderer_draw_shaded_line(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1) {
    renderer_ops()->draw_shaded_line(x0, y0, c0, x1, y1, c1);
    note_line_box(x0, y0, x1, y1);
}

}  // extern "C"
