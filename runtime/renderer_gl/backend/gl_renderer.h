/* The direct OpenGL back end of the renderer table ("opengl"): VRAM mirrored on the
 * graphics card at an internal scale, layered on the software renderer that keeps the
 * CPU copy. Until the draw pipeline exists on a current context it behaves as the
 * software renderer. */
#ifndef MORVELANT_RENDERER_GL_RENDERER_H
#define MORVELANT_RENDERER_GL_RENDERER_H
#include "gpu/renderer/renderer_ops.h"
#ifdef __cplusplus
extern "C" {
#endif

extern const RendererOps gl_direct_ops;

/* The table the GPU should draw through: the render-thread proxy while the render
 * thread runs, else the direct table. */
const RendererOps* gl_renderer_get_ops(void);
/* Lets the renderer selection reach gl_renderer_get_ops; start-up calls it once. */
void gl_renderer_register(void);

/* Builds the programs, textures and framebuffers of the mirror on the current context
 * at the requested scale; false leaves the back end on the software path. */
int gl_init_draw_pipeline(void);
/* Frees them again (the back end is then the software path). */
void gl_release_draw_pipeline(void);
int gl_pipeline_ready(void);

/* Brings the CPU VRAM up to date when GL wrote since the last readback. */
void gl_sync_cpu_vram(void);
/* Moves the pending CPU rectangles into the mirror. */
void gl_upload_pending_rects(void);

/* The game layer's level submission into probe lighting. */
int ddgi_submit_level(const void* faces, int count);
/* The same shape and face count with other colours: only the materials are repacked. */
int ddgi_submit_level_materials(const void* faces, int count);

#ifdef __cplusplus
}
#endif
#endif
