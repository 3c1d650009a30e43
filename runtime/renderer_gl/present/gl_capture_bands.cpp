// The capture band table and the captured-rows marks.
#include "renderer_gl/present/gl_capture_bands.h"

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"

GlCaptureBand gl_capture_bands[GL_CAPTURE_SLOTS];
GlCapturedRows gl_captured_bands[GL_WIDE_SLOTS];

bool gl_capture_band_restore(int slot) {
    if (slot < 0 || slot >= GL_CAPTURE_SLOTS) return true;
    GlCaptureBand& b = gl_capture_bands[slot];
    if (!b.target_framebuffer) return true;
    // Older errors are drained first so that the check after the blit speaks for this blit alone.
    if (gl_context_lost() || !gl_drain_errors()) return false;
    // The scissor test would clip the blit's destination.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, b.slot_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, b.target_framebuffer);
    // The slot stores its band from row 0: with top 32 and height 64, its rows 0 to 63 return to
    // target rows 32 to 95. Depth and stencil can be blitted only with GL_NEAREST.
    glBlitFramebuffer(0, 0, b.width, b.height, 0, b.top, b.width, b.top + b.height,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!gl_check_error_context_lost()) return false;
    // Cleared after success only, so a failed write-back can be tried again.
    b.target_framebuffer = 0;
    return true;
}

bool gl_capture_bands_write_back(GLuint target, int top, int height, int only_partial) {
    for (int i = 0; i < GL_CAPTURE_SLOTS; ++i) {
        const GlCaptureBand& b = gl_capture_bands[i];
        if (!target || b.target_framebuffer != target) continue;
        // Row ranges are half open: a band at top 0 with height 16 does not overlap a range
        // starting at 16.
        const bool overlaps = b.top < top + height && top < b.top + b.height;
        const bool inside = b.top >= top && b.top + b.height <= top + height;
        // The bands skipped by only_partial are exactly those gl_capture_bands_supersede would
        // drop for the same range. The first failure ends the walk, with later slots still held.
        if (overlaps && !(only_partial && inside) && !gl_capture_band_restore(i)) return false;
    }
    return true;
}

void gl_capture_bands_supersede(GLuint target, int top, int height) {
    for (GlCaptureBand& b : gl_capture_bands)
        if (b.target_framebuffer == target && b.top >= top && b.top + b.height <= top + height) b.target_framebuffer = 0;
}

void gl_mark_captured_rows(GLuint framebuffer, int top, int height) {
    gl_wide_mark_depth_bands(gl_wide_slot_of(framebuffer), top, height);
}

void gl_capture_band_hold(int slot, GLuint slot_framebuffer, GLuint target, int top, int width, int height,
                          int rows_top, int rows) {
    if (slot < 0 || slot >= GL_CAPTURE_SLOTS) return;
    // The old entry is overwritten unseen, so a band still held here must have been restored
    // before.
    gl_capture_bands[slot] = {slot_framebuffer, target, top, width, height};
    const int wide = gl_wide_slot_of(target);
    if (wide >= 0) gl_captured_bands[wide] = {rows_top, rows};
}

void gl_capture_bands_forget(GLuint target) {
    for (GlCaptureBand& b : gl_capture_bands) {
        // Target 0 skips this filter, so every slot is emptied.
        if (target && b.target_framebuffer != target) continue;
        // Looked up before the entry is cleared, because it needs the entry's target.
        const int wide = gl_wide_slot_of(b.target_framebuffer);
        if (wide >= 0) gl_captured_bands[wide] = {};
        b = {};
    }
    // Repeated for the target itself, which may have a last captured band although no slot holds
    // one for it now.
    const int wide = gl_wide_slot_of(target);
    if (wide >= 0) gl_captured_bands[wide] = {};
}
