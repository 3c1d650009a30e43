/* The wide targets' draw program and its depth-only variant. Drawing into VRAM keeps
 * the plain program, whose cost the enhancements leave alone; a mirror draw swaps the
 * mirror program into gl.draw, so the passes address gl.draw either way. The variant
 * is cut from the mirror program's fragment source before its colour: it computes the
 * same coverage and discards, and the depth passes draw with it. For renderer_gl
 * and its tests. */
#ifndef MORVELANT_RENDERER_GL_MIRROR_PROGRAM_H
#define MORVELANT_RENDERER_GL_MIRROR_PROGRAM_H
#include <epoxy/gl.h>

#include "renderer_gl/backend/gl_backend.h"

/* The mirror program's uniforms beyond the canonical ones. */
struct GlMirrorUniforms {
    GLint pull = -1, hold = -1, mirror = -1, fade = -1, fade_at = -1, fade_power = -1, fade_blocks = -1,
          fade_block_count = -1, dissolve = -1, clear = -1, water_tick = -1, water_ready = -1, water = -1,
          sign_ready = -1, sign = -1, panel = -1, scene_depth = -1, scene_depth_ms = -1, ground_samples = -1,
          ground_share = -1, ground_view = -1, sample_at = -1;
};
/* Those of the program gl.draw holds while a mirror draw runs. */
const GlMirrorUniforms& gl_mirror_uniforms(void);

void gl_locate_draw_program(GlProgramDraw& d);
/* `program` 0 (it did not build) leaves the mirror to the plain program; a variant 0
 * leaves the depth passes to the mirror program. */
void gl_mirror_program_adopt(GLuint program, GLuint depth_variant);
void gl_mirror_program_release(void);
/* Whether the mirror program is the held-sprite variant. */
bool gl_mirror_program_holds(void);
bool gl_depth_variant_ready(void);

/* Binds the mirror program (and loads the variant) with the batch's uniforms; the
 * caller set those of the plain program. */
void gl_mirror_program_in(const GlTexturedKey& key);
void gl_mirror_program_out(void);

/* u_visual_options at `location`: focal x, the full-yaw switch, the coverage tint and
 * the pass value, the last two only for a corrected (`visual`) draw. */
void gl_upload_visual_options(GLint location, bool visual, float pass);
/* u_visual, u_camera, u_visual_options for a canonical or mirror draw. */
void gl_set_visual_uniforms(bool mirror);
/* The visual pass value (u_visual_options.w) of the mirror's special passes. */
void gl_set_pass_value(float p);
/* The fade, arena and fog-row uniforms of a batch of `semi_key`. */
void gl_upload_fade_uniforms(int semi_key);
/* The backdrop stretch of a stretch mode into the bound program and the variant. */
void gl_mirror_backdrop_stretch(int mode);
float gl_hold_value(void);
void gl_set_hold_value(float h);

/* Draws the bound batch with the depth-only variant: opaque (`semi` < 0) or semi depth
 * pass, `pull` the world-depth margin it is pulled by; with `reset` the stencil-bit-4
 * depth reset instead. The mirror program is current again afterwards. False when the
 * variant does not exist (the caller draws with the mirror program). */
bool gl_draw_depth_variant(int count, int semi, float pull, int reset);

#endif
