// Fills (GP0 0x02) and VRAM-to-VRAM copies (GP0 0x80) on the scaled VRAM target. Both
// wrap at x 1024 and y 512 as the console does.
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/draw/gl_passes.h"

namespace {

// The spans of 0..n-1 along one axis in which neither a + i nor b + i passes `size`.
struct Spans {
    int offset[3], length[3];
    int count;
};

Spans split(int a, int b, int n, int size) {
    const int lo = size - (a > b ? a : b), hi = size - (a > b ? b : a);
    int cuts[4] = {0, n, n, n};
    int k = 1;
    if (lo > 0 && lo < n) cuts[k++] = lo;
    if (hi > 0 && hi < n && hi != lo) cuts[k++] = hi;
    cuts[k] = n;
    Spans s{};
    for (int i = 0; i < k; ++i) {
        s.offset[i] = cuts[i];
        s.length[i] = cuts[i + 1] - cuts[i];
    }
    s.count = k;
    return s;
}

void copy_stencil(int pass) { gl_stencil_mask_state(pass == 1 ? gl.mask_set : 1, 0); }

// Copies rows that do not read what the same call writes: the sources go to the copy
// texture first, so overlapping rows read the old pixels.
void copy_band(int sx, int sy, int dx, int dy, int w, int h) {
    const int s = gl.scale;
    const Spans xs = split(sx, dx, w, GL_VRAM_W), ys = split(sy, dy, h, GL_VRAM_H);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaled_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.copy_fbo);
    for (int j = 0; j < ys.count; ++j)
        for (int i = 0; i < xs.count; ++i) {
            const int x = (sx + xs.offset[i]) & (GL_VRAM_W - 1);
            const int y = (sy + ys.offset[j]) & (GL_VRAM_H - 1);
            glBlitFramebuffer(x * s, y * s, (x + xs.length[i]) * s, (y + ys.length[j]) * s, x * s, y * s,
                              (x + xs.length[i]) * s, (y + ys.length[j]) * s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
    gl_use_copy_program(gl.copy_tex, gl.mask_set, 1);
    for (int j = 0; j < ys.count; ++j)
        for (int i = 0; i < xs.count; ++i) {
            const int fx = (sx + xs.offset[i]) & (GL_VRAM_W - 1);
            const int fy = (sy + ys.offset[j]) & (GL_VRAM_H - 1);
            const int tx = (dx + xs.offset[i]) & (GL_VRAM_W - 1);
            const int ty = (dy + ys.offset[j]) & (GL_VRAM_H - 1);
            const int pw = xs.length[i], ph = ys.length[j];
            glUniform2i(gl.copy.src_off, s * (fx - tx), s * (fy - ty));
            gl_scissor_scaled(tx, ty, pw, ph);
            gl_copy_program_passes(tx, ty, pw, ph, copy_stencil);
            gl_dirty_rect_union(&gl.drawn, tx, ty, tx + pw - 1, ty + ph - 1);
        }
    gl_reset_draw_state();
}

}  // namespace

void gl_fill_rect_scaled(int x, int y, int w, int h, float r, float g, float b) {
    if (w <= 0 || h <= 0) return;
    gl_scissor_scaled(x, y, w, h);
    glClearColor(r, g, b, 0.0f);
    glClearStencil(0);
    // A fill leaves every mask bit clear, whatever the mask settings say.
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glStencilMask(1);
    gl_dirty_rect_union(&gl.drawn, x, y, x + w - 1, y + h - 1);
}

void gl_fill_rect(int x, int y, int w, int h, uint16_t colour) {
    if (w <= 0 || h <= 0) return;
    gl_flush_untextured_batch();
    gl_flush_textured_batches();
    // Waiting draws the fill covers are dropped, not drawn.
    gl_deferred_lists_flush_overlap(x, y, w > GL_VRAM_W ? GL_VRAM_W : w, h > GL_VRAM_H ? GL_VRAM_H : h);
    gl_upload_pending_rects();
    const int c5[3] = {colour & 31, (colour >> 5) & 31, (colour >> 10) & 31};
    if (w >= 256 && h >= 192 && x <= gl.area_x1 && y <= gl.area_y1 && x + w - 1 >= gl.area_x2 &&
        y + h - 1 >= gl.area_y2) {
        for (int i = 0; i < 3; ++i) gl.background[i] = (float)c5[i] / 31.0f;
        gl.background_frame = gl.frame_counter;
        gl.background_known = true;
    }
    // The channels as every other path stores them (c << 3), so that blending over a
    // fill gives what it gives over drawn or uploaded pixels.
    float rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = (float)(c5[i] << 3) / 255.0f;
    const GlWrapped r = gl_wrap_rect(x, y, w, h);
    gl_bind_vram_target(0);
    for (int i = 0; i < r.count; ++i) {
        const GlDirtyRect& p = r.piece[i];
        gl_fill_rect_scaled(p.x1, p.y1, p.x2 - p.x1 + 1, p.y2 - p.y1 + 1, rgb[0], rgb[1], rgb[2]);
    }
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.gl_newer = true;
    gl_coh_log(GL_COH_FILL, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
}

void gl_copy_rect(int sx, int sy, int dx, int dy, int w, int h) {
    if (w < 1 || h < 1) return;
    gl_flush_batches();
    gl_upload_pending_rects();
    sx &= GL_VRAM_W - 1;
    dx &= GL_VRAM_W - 1;
    sy &= GL_VRAM_H - 1;
    dy &= GL_VRAM_H - 1;
    w = w > GL_VRAM_W ? GL_VRAM_W : w;
    h = h > GL_VRAM_H ? GL_VRAM_H : h;
    // The console copies row by row: a destination row that a later row reads from is
    // read as already copied. Bands no taller than that distance keep this order.
    const int distance = (dy - sy) & (GL_VRAM_H - 1);
    const int band = distance > 0 && distance < h ? distance : h;
    for (int g = 0; g < h; g += band)
        copy_band(sx, (sy + g) & (GL_VRAM_H - 1), dx, (dy + g) & (GL_VRAM_H - 1), w, h - g < band ? h - g : band);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.gl_newer = true;
    gl_coh_log(GL_COH_COPY_SOURCE, sx, sy, sx + w - 1, sy + h - 1);
    gl_coh_log(GL_COH_COPY_DEST, dx, dy, dx + w - 1, dy + h - 1);
}
