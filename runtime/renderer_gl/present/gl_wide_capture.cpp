// The frame-capture copies between and inside wide targets: whole rows from the target
// of one display start to another's, or a rectangle within one target.
#include <epoxy/gl.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/enhance/gl_effect_neighbours.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

bool rows_inside(int y, int rows) { return y >= 0 && y + rows <= GL_VRAM_H; }

// Copies are of the picture as drawn: no mask bit may be set or checked meanwhile.
bool copies_allowed(int rows) { return gl.ready && gl.wide_width > 0 && !gl.mask_set && !gl.mask_check && rows > 0; }

}  // namespace

void gl_wide_capture_copy_rows(int source_x, int source_y, int dest_x, int dest_y, int rows) {
    if (!copies_allowed(rows) || !rows_inside(source_y, rows) || !rows_inside(dest_y, rows)) return;
    const int from = gl_wide_slot_for_key(source_x);
    if (from < 0) return;
    const GLuint source = gl_wide_target_get(source_x), dest = gl_wide_target_get(dest_x);
    const int to = gl_wide_slot_of(dest);
    if (to < 0 || (to == from && source_y < dest_y + rows && dest_y < source_y + rows)) return;
    gl_flush_batches();
    gl_upload_pending_rects();
    interp_frame_capture_stale(dest);
    if (!gl_wide_rows_ready(from, source_x, source_y, rows, 0)) return;
    if (gl_wide_blit_rows(source, dest, source_y, rows, dest_y)) glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void gl_wide_capture_copy_rect(int start_x, int source_x, int source_y, int dest_x, int dest_y, int w, int h) {
    if (!copies_allowed(h) || w <= 0 || !rows_inside(source_y, h) || !rows_inside(dest_y, h)) return;
    const int slot = gl_wide_slot_for_key(start_x);
    if (slot < 0) return;
    // In the target's own columns: VRAM x plus the margin, less the display start.
    const int sx = source_x + gl.wide_margin - start_x, dx = dest_x + gl.wide_margin - start_x;
    if (sx < 0 || dx < 0 || sx + w > gl.wide_width || dx + w > gl.wide_width) return;
    const GLuint target = gl_wide_target_get(start_x);
    gl_flush_batches();
    gl_upload_pending_rects();
    interp_frame_capture_stale(target);
    const int first = source_y < dest_y ? source_y : dest_y, last = (source_y > dest_y ? source_y : dest_y) + h;
    if (!gl_wide_rows_ready(slot, start_x, first, last - first, 0) || !gl_drain_errors()) return;
    // Through the copy texture, so that overlapping rectangles read the old pixels.
    const int s = gl.scale;
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl.copy_fbo);
    glBlitFramebuffer(sx * s, source_y * s, (sx + w) * s, (source_y + h) * s, sx * s, source_y * s, (sx + w) * s,
                      (source_y + h) * s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.copy_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glBlitFramebuffer(sx * s, source_y * s, (sx + w) * s, (source_y + h) * s, dx * s, dest_y * s, (dx + w) * s,
                      (dest_y + h) * s, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    gl_check_error_context_lost();  // latches a lost context
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}
