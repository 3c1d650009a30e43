/* The GPU's answers about the primitive being drawn: asked of the GPU on the main
 * thread, read from the drawing command's copies on the render thread (the GPU runs on
 * ahead of it there). */
#ifndef MORVELANT_RENDERER_GL_PRIM_STATE_H
#define MORVELANT_RENDERER_GL_PRIM_STATE_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

int gl_prim_cached_flat(void);
int gl_prim_backdrop(void);
int gl_prim_widescreen_off(void);
int gl_prim_sprite_tagged(void);
int gl_prim_tile_cell(uint32_t texpage, int clut_x, int clut_y, int u, int v);
int32_t gl_prim_signature(void);
int gl_prim_hud_hint(void);

#ifdef __cplusplus
}
#endif
#endif
