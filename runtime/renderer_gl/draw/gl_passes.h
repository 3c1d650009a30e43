/* GL state of the canonical draws: the four semi-transparency blends, the stencil state
 * that carries the mask bit, binding the scaled VRAM target, and the resting state. */
#ifndef MORVELANT_RENDERER_GL_PASSES_H
#define MORVELANT_RENDERER_GL_PASSES_H
#include <epoxy/gl.h>

/* Blending on with the equation and factors of mode & 3 (B/2+F/2, B+F, B-F, B+F/4). */
void gl_blend_for_mode(int mode);
/* Blending off for -1, else the mode's blend. */
void gl_blend_for_semi(int semi);
/* Per-fragment factors: one and the alpha of the program's `blend_factor` (the
 * framebuffer minus the fragment with `subtract`). */
void gl_blend_dual_source(int subtract);
/* Fading: smooth fade on, the UV view off, a night share and the frame's background. */
int gl_fading(void);
/* An opaque pass's blend: the fade blend while fading or while the render arena
 * dissolves far geometry, else none. */
void gl_blend_or_fade(int fade);
/* The batch's triangles last first when its first triangle lies deeper than its last
 * (with `indexed`), so that the nearer ones fill the depth buffer first. */
void gl_draw_indexed_or_arrays(const float* vertices, int count, int indexed, int signed_depths);
/* Stencil state of a draw whose pixels set mask bit 0 to `write_value` (or leave it,
 * with `no_write`); with check-mask on, pixels whose bit 0 is set refuse the draw. */
void gl_stencil_mask_state(int write_value, int no_write);
/* Stencil state that writes bit 0 := value everywhere it draws. */
void gl_stencil_write_mask_bit(int value);
/* The scaled VRAM framebuffer with the full viewport, scissor on (over the draw area
 * when `scissored`). */
void gl_bind_vram_target(int scissored);
/* Blend, stencil and scissor tests off, no vertex array, no program. */
void gl_reset_draw_state(void);
/* The scissor over native rectangle (x, y, w, h) on the scaled target. */
void gl_scissor_scaled(int x, int y, int w, int h);

#endif
