/* The mirror's depth passes: how a flushed batch reaches a wide target while a depth
 * consumer is on (the world-depth layers, the depth pre-pass of ordered and world
 * batches, crack-fill outlines, grown-under fillers, held sprites and the depth-only
 * redraw), the ordered store, and the draw program's uniforms beyond the canonical
 * ones. For renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_DEPTH_PASSES_H
#define MORVELANT_RENDERER_GL_DEPTH_PASSES_H
#include <epoxy/gl.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/present/gl_mirror_program.h"

/* The textured batch's depth-pass flags (part of its key). */
struct GlDepthBatch {
    int world = 0, hold = 0, layer = 0;
    bool ordered = false;  // drawn from the ordered store: the mirror only
    bool fillers = false;  // holds grown-under faces
};
extern GlDepthBatch gl_depth_batch;

/* W of the stencil state: 0, 4 while a layer marks, 12 in its second stage (the hold
 * value H is the mirror program's, gl_mirror_program.h). */
int gl_world_depth_reference(void);
void gl_world_depth_stencil_test(void);
/* The stencil-bit-4 depth reset of the bound batch with the program bound. */
void gl_depth_reset_draw(int count);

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
