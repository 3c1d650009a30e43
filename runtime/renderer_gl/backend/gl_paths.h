/* The operations of the direct back end that its table slots are made of: the CPU
 * writes into the mirror and the readback, the 24-bit display rules, fills, copies and
 * untextured drawing. For renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_PATHS_H
#define MORVELANT_RENDERER_GL_PATHS_H
#include <epoxy/gl.h>
#include <stdint.h>

void gl_vram_upload(int x, int y, int w, int h, const uint16_t* pixels);
void gl_vram_write_pixel(int x, int y, uint16_t value);
void gl_track_24bit_display(void);
void gl_end_24bit_display(void);
/* The scaled target bound without draw-area scissor, blending off, and the copy program
 * reading `source` at gl_FragCoord / source_div. */
void gl_use_copy_program(GLuint source, int mask_set, int source_div);
/* Draws the rectangle through the copy program twice, once for the source texels
 * without the mask bit and once for those with it; `stencil(pass)` sets each pass's
 * stencil state. */
void gl_copy_program_passes(int x, int y, int w, int h, void (*stencil)(int pass));

/* Stencil bit 0 rebuilt from the scaled target's alpha mask bits; false when the
 * context is lost. */
bool gl_rebuild_mask_stencil(void);
/* Carries a picture from one scaled framebuffer to another of a new scale. */
void gl_rescale_color_target(GLuint from, GLuint to, int native_width, int old_scale, int new_scale);

void gl_fill_rect(int x, int y, int w, int h, uint16_t colour15);
void gl_fill_rect_scaled(int x, int y, int w, int h, float r, float g, float b);
void gl_copy_rect(int sx, int sy, int dx, int dy, int w, int h);

void gl_flush_untextured_batch(void);
/* Both batches drawn: before anything reads or writes VRAM. */
void gl_flush_batches(void);
void gl_flush_textured_batches(void);
void gl_draw_textured_batch(void);
/* The textured batch's sixteen attributes (120-byte vertices) and the static index
 * buffer on the bound vertex array and array buffer. */
void gl_declare_textured_layout(void);
/* Colours are 0..1 (modulation value / 255); limits inclusive u0, v0, u1, v1 or null. */
void gl_draw_textured_triangle(const int* xs, const int* ys, const int* us, const int* vs, const float* colours,
                               uint32_t page, int clut_x, int clut_y, int raw, int semi, const int* limits);
/* A sprite from texel (u0, v0) over (u1 - u0, v1 - v0) texels, backwards on a flipped
 * axis. */
void gl_draw_textured_rect(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut_x, int clut_y,
                           uint32_t page, int semi, int flip);

/* The vertex source with the camera-depth input at `location` and the depth statements,
 * or null when it does not end as the draw sources end; free with gl_free_source. */
char* gl_add_depth_output(const char* source, int location, int with_ground);
/* The depth-only fragment variant of the draw fragment source, or null. */
char* gl_derive_depth_program_source(const char* fragment_source);
/* The wide targets' fragment source: draw_mirror.frag with the sky sampling of
 * draw_sky.glsl ahead of its main. */
const char* gl_mirror_fragment_source(void);
/* The held-sprite variant: the ground test after the first line and the depth test
 * with the alpha marks before the last brace; null when the source does not end in
 * "}\n". */
char* gl_derive_hold_program_source(const char* fragment_source);
void gl_free_source(char* source);
void gl_draw_untextured(GLenum primitive, const int* xs, const int* ys, const uint16_t* colours, int count, int semi);
void gl_draw_flat_tri3(int x0, int y0, uint16_t c0, int x1, int y1, uint16_t c1, int x2, int y2, uint16_t c2, int semi);

#endif
