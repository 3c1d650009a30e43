/* GL state of the canonical draws: the four semi-transparency blends, the stencil state
 * that carries the mask bit, binding the scaled VRAM target, and the resting state. */
#ifndef MORVELANT_RENDERER_GL_PASSES_H
#define MORVELANT_RENDERER_GL_PASSES_H
#include <epoxy/gl.h>

/* Blending on with the equation and factors of mode & 3 (B/2+F/2, B+F, B-F, B+F/4). */
void gl_blend_for_mode(int mode);
/* Blending off for -1, else the mode's blend. */
void gl_blend_for_semi(int semi);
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
