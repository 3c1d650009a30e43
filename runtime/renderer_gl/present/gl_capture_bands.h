/* The capture band table over the wide targets: a capture of frame interpolation taken
 * straight from a target's multisampled surface holds rows that the target itself never
 * received, so each history slot's entry says which band of which target it holds, to
 * be written back before the slot is reused. Beside it, per wide target, the last band
 * captured, and the rows a capture read, marked like a present's for a depth clear. */
#ifndef MORVELANT_RENDERER_GL_CAPTURE_BANDS_H
#define MORVELANT_RENDERER_GL_CAPTURE_BANDS_H
#include <epoxy/gl.h>

#include "renderer_gl/present/gl_wide.h"

#define GL_CAPTURE_SLOTS 3

/* Scaled pixels of the target; no band is held while `target_framebuffer` is 0. */
struct GlCaptureBand {
    GLuint slot_framebuffer, target_framebuffer;
    int top, width, height;
};
/* Native rows. */
struct GlCapturedRows {
    int top, height;
};

extern GlCaptureBand gl_capture_bands[GL_CAPTURE_SLOTS];
extern GlCapturedRows gl_captured_bands[GL_WIDE_SLOTS];

/* The slot's band back into its target (colour, depth and stencil) and the entry
 * cleared; true when nothing was held or the blit went through, false on a GL error
 * (a lost context latched) with the entry kept. */
bool gl_capture_band_restore(int slot);
/* Writes back the entries of `target` that overlap rows top .. top + height - 1 (scaled),
 * with `only_partial` only those reaching outside them; false when one fails. */
bool gl_capture_bands_write_back(GLuint target, int top, int height, int only_partial);
/* Clears the entries of `target` that lie wholly inside rows top .. top + height - 1. */
void gl_capture_bands_supersede(GLuint target, int top, int height);
/* The 16-row bands of rows top .. top + height - 1 (native) of the wide target with that
 * framebuffer marked for a depth clear, as a present of them marks them. */
void gl_mark_captured_rows(GLuint framebuffer, int top, int height);
/* The slot now holds that band of `target` (scaled pixels), captured from native rows
 * `rows_top` .. + `rows` of it. */
void gl_capture_band_hold(int slot, GLuint slot_framebuffer, GLuint target, int top, int width, int height,
                          int rows_top, int rows);
/* Forgets every entry of `target` (0: of every target) without writing it back, and its
 * last captured band: for targets about to go and for a release of the slots. */
void gl_capture_bands_forget(GLuint target);

#endif
