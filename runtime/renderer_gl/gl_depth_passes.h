/* The mirror's depth passes: how a flushed batch reaches a wide target while a depth
 * consumer is on (the world-depth layers, the depth pre-pass of ordered and world
 * batches, crack-fill outlines, grown-under fillers, held sprites and the depth-only
 * redraw), the ordered store, and the draw program's uniforms beyond the canonical
 * ones. For this folder and its tests. */
#ifndef MORVELANT_RENDERER_GL_DEPTH_PASSES_H
#define MORVELANT_RENDERER_GL_DEPTH_PASSES_H
#include <epoxy/gl.h>

#include "renderer_gl/gl_backend.h"

/* The textured batch's depth-pass flags (part of its key). */
struct GlDepthBatch {
    int world = 0, hold = 0, layer = 0;
    bool ordered = false;  // drawn from the ordered store: the mirror only
    bool fillers = false;  // holds grown-under faces
};
extern GlDepthBatch gl_depth_batch;

/* The wide targets' draw program: the canonical one's uniforms and more (filters,
 * fades, the game's pictures, the held-sprite test). Drawing into VRAM keeps the plain
 * program, whose cost the enhancements leave alone. `program` 0 (it did not build)
 * leaves the mirror to the plain program. */
void gl_locate_draw_program(GlProgramDraw& d);
void gl_mirror_program_adopt(GLuint program);
void gl_mirror_program_release(void);
/* u_visual, u_camera, u_visual_options (and u_mirror) for a canonical or mirror draw. */
void gl_set_visual_uniforms(bool mirror);
/* The fade, arena and fog-row uniforms of a batch of `semi_key`. */
void gl_upload_fade_uniforms(int semi_key);

/* W of the stencil state: 0, 4 while a layer marks, 12 in its second stage; H the hold
 * value of the filler pass. */
int gl_world_depth_reference(void);
float gl_hold_value(void);
void gl_world_depth_stencil_test(void);

/* The batch's mirror draw into the bound wide target: `colour` runs the colour passes
 * (the same the canonical draw ran). */
void gl_mirror_textured(const GlTexturedKey& key, bool any_semi, int count, void (*colour)(void*), void* user);
/* The untextured batch's depth state in the mirror, around its draw. */
void gl_mirror_untextured_begin(int semi);
void gl_mirror_untextured_end(void);

void gl_layer_pass(int count, int semi, int begin, int layer);

/* The ordered store: copies of depth-classed polygons, drawn again into the mirror. */
void gl_ordered_append(const float* vertices, int count, int layer);
int gl_ordered_count(void);
/* Draws its layer-1 triangles as an ordered batch and empties it. */
void gl_ordered_draw(void);

#endif
