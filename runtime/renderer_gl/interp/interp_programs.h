/* The presenter's programs and vertex arrays for redrawing recorded draws: the
 * renderer's draw programs taking each vertex's interpolated depth order, a copy
 * program, the stream buffers of per-draw uploads and the mesh buffers with their full
 * and split (positions apart) vertex arrays. Built once on the presenter's context. */
#ifndef MORVELANT_RENDERER_GL_INTERP_PROGRAMS_H
#define MORVELANT_RENDERER_GL_INTERP_PROGRAMS_H
#include <epoxy/gl.h>

// The locations of a draw program's per-draw uniforms, in this order.
enum {
    DRAW_U_SHIFT, DRAW_U_XHALF, DRAW_U_VISUAL, DRAW_U_VISUAL_OPTIONS, DRAW_U_TWIN, DRAW_U_MASKSET, DRAW_U_FILTER,
    DRAW_U_SEMIPASS, DRAW_U_SEMIMODE, DRAW_U_FADE, DRAW_U_FADE_AT, DRAW_U_FADE_POWER, DRAW_U_FADE_BLOCKS,
    DRAW_U_FADE_BLOCK_COUNT, DRAW_U_DISSOLVE, DRAW_U_CLEAR, DRAW_U_GROUND_SAMPLES, DRAW_U_GROUND_SHARE,
    DRAW_U_GROUND_VIEW, DRAW_U_SAMPLE_AT, DRAW_U_SKY, DRAW_U_SKY_FRAME, DRAW_U_SKY_CELLS, DRAW_U_SKY_SHAPE,
    DRAW_U_SKY_IRREGULAR, DRAW_U_SKY_GROWN, DRAW_U_SKY_FOCAL_SCALE, DRAW_U_UNUSED, DRAW_U_COUNT
};

struct DrawUniforms {
    GLint at[DRAW_U_COUNT];
};

struct InterpPrograms {
    GLuint geo_untextured, geo_textured, geo_depth_only, geo_copy;
    int textured_world_depth;
    DrawUniforms untextured, textured, depth_only;
    GLint pull, hold, water_tick, copy_uv_rect;
    // Stream buffers: [buffer][0 untextured, 1 textured].
    GLuint stream_buffer[2], stream_arrays[2][2];
    int stream_count;
    // Mesh buffers (full vertices, positions only) and arrays [full, split][untextured, textured].
    GLuint mesh_full, mesh_positions, mesh_arrays[2][2];
    int arrays_failed;
    int verify_budget;
};

extern InterpPrograms interp_programs;

/* The recorded vertex's first float of attribute i and its size. */
extern const int interp_untextured_layout[5][2];
extern const int interp_textured_layout[16][2];

/* The vertex source with the depth order taken from attribute `location`: its first
 * line, the attribute's declaration, then the rest with the closing "0.0, 1.0); }\n"
 * reading the order. Null when the source has no newline, is 12 characters or shorter or
 * ends otherwise; free with gl_free_source. */
char* interp_order_patch(const char* vertex_source, int location);
/* A patched textured source grown into the world-depth variant (the outputs the
 * renderer's held-sprite fragment reads, "u_pull" and "u_hold"); null when the patch is
 * not there. */
char* interp_world_depth_source(const char* patched);

/* On the presenter's context once current: true when the untextured, textured and copy
 * programs built. Reads PSX_GL_TEMPORAL_VERIFY. */
bool interp_programs_build(void);
/* The mesh buffers and their four arrays; needs separate attribute formats. */
void interp_mesh_vertex_arrays(void);
void interp_programs_release(void);

/* Fills `table` for `program` and sets its fixed uniforms (the program is left current). */
void gl_draw_uniforms_fetch(GLuint program, DrawUniforms* table);

#endif
