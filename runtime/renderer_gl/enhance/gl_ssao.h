/* Ambient occlusion of the widened picture: at present time an occlusion term from
 * the wide target's depth, blurred where depths agree, darkens the picture while it is
 * composed into the window. For renderer_gl and its tests. */
#ifndef MORVELANT_RENDERER_GL_SSAO_H
#define MORVELANT_RENDERER_GL_SSAO_H
#include <epoxy/gl.h>
#include <stdint.h>

#include "renderer_gl/present/gl_present.h"

/* The shape and fade values besides the settings record's radius and strength. */
struct GlSsaoSwitches {
    float tilt = 0.35f;
    float fade_near = 0.0f, fade_far = 0.0f;
    uint32_t mode = 0;  // 0 off, 1 applied, 2 term only, 3 depth, 4 normals, 5 fade view
};
extern GlSsaoSwitches gl_ssao;

/* The effective mode again from the switches; the settings setters call it. */
void gl_update_ssao_mode(void);
uint32_t gl_ssao_mode(void);
/* PSX_GL_SSAO and its shape switches, read at context creation when the programs exist. */
void gl_ssao_read_environment(void);

/* The ambient-occlusion and shade programs, made with the presenter's programs. */
bool gl_ssao_build_programs(GLuint fullscreen_vertex);
bool gl_ssao_programs_ready(void);
void gl_ssao_release(void);

/* The presenter's entry for rows first .. first + count - 1 of a wide target; false
 * when it did not draw (the plain picture is composed then). */
bool gl_ssao_present(GLuint framebuffer, GLuint colour, int first, int count, int linear, GlBox box);

/* Per-pass targets: a depth copy of depth_w x depth_h and an occlusion target of
 * ao_w x ao_h (0: none). */
bool gl_ssao_prepare_targets(int instance, int depth_w, int depth_h, int ao_w, int ao_h, bool need_copy);

/* Faults tests ask for: the next target preparation fails. */
void gl_ssao_inject_target_fault(void);

#endif
