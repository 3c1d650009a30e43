/* The crack marks of the grown-under faces: the filler pass leaves its own far depth
 * (a copy's mark) where nothing nearer was drawn, and before the rows of a wide target
 * are read the crack-mark program keeps a filler only inside a crack and paints the
 * rest with the target's fill colour. For renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_DEPTH_COPY_H
#define MORVELANT_RENDERER_GL_DEPTH_COPY_H
#include <epoxy/gl.h>

/* A depth copy of its own: a framebuffer with one depth-stencil texture, no colour. */
struct GlDepthCopyTarget {
    GLuint framebuffer = 0, depth = 0;
    int width = 0, height = 0;
};

/* A DEPTH24_STENCIL8 texture, nearest, clamped to the edge. */
GLuint gl_create_depth_stencil_texture(int width, int height);

/* The record's framebuffer at this size (made anew on a change); false, and the record
 * empty, when it is not complete. */
bool gl_depth_copy_target_prepare(GlDepthCopyTarget* record, int width, int height);
/* Rows first .. end - 1 of the source framebuffer's depth into the record (same size). */
void gl_depth_copy_rows(GLuint source, const GlDepthCopyTarget* record, int first, int end);

/* The crack-mark program, linked with the presenter's full-screen vertex program. */
bool gl_crack_mark_build(GLuint fullscreen_vertex);
bool gl_crack_mark_ready(void);
void gl_crack_mark_release(void);

/* The crack-mark pass over rows first .. end - 1 (target pixels) of `source`: its depth
 * is `depth_texture` (detached from it for the pass) or, with 0, a copy of those rows in
 * `record`. Only with the program, geometry correction and the grown-under feature on;
 * `reach` is the scale (u_reach = (3 reach + 1) / 2), `colour` the painted RGBA. */
void gl_depth_copy_target_update(GlDepthCopyTarget* record, GLuint vertex_array, GLuint source, GLuint depth_texture,
                                 int width, int height, int first, int end, int reach, const float* colour);
void gl_depth_copy_target_free(GlDepthCopyTarget* record);

#endif
