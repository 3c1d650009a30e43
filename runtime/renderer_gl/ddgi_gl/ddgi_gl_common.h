/* What probe lighting's GL passes share: a full-screen triangle into a target, its
 * programs made of the common GLSL and a body, and the frame state packed as lamps. */
#ifndef MORVELANT_DDGI_GL_COMMON_H
#define MORVELANT_DDGI_GL_COMMON_H
#include <epoxy/gl.h>

#include "renderer_gl/ddgi/ddgi_frame.h"

/* Binds `framebuffer`, sets the viewport to w x h and draws one full-screen triangle
 * with the bound program. */
void gl_draw_fullscreen_into(GLuint framebuffer, int w, int h);

/* The state every pass draws in: no blending, scissor, depth or stencil test, every
 * colour channel written, and a blend function without a second source. */
void ddgi_plain_draw_state(void);

/* The blend function as the frame left it, and back. */
struct DdgiBlendFunc {
    GLint src_rgb, dst_rgb, src_a, dst_a;
};
DdgiBlendFunc ddgi_blend_func(void);
void ddgi_set_blend_func(const DdgiBlendFunc& f);

/* After a pass: texture unit 0 active, no program, vertex array or framebuffer bound,
 * as the back end's own draws expect to find them. */
void ddgi_end_pass(void);

/* The full-screen vertex shader with the common functions and `body`; 0 on failure
 * (or while a test asks programs to fail). */
GLuint ddgi_program(const char* body);
void ddgi_inject_program_fault(int on);

/* A framebuffer over one colour texture; prints "GL FBO incomplete" and fails when not
 * complete. */
bool ddgi_framebuffer(GLuint* framebuffer, GLuint texture);

void ddgi_uniform4(GLuint program, const char* name, float x, float y, float z, float w);
void ddgi_uniform3v(GLuint program, const char* name, const float* v);
void ddgi_sampler(GLuint program, const char* name, int unit, GLuint texture);

/* A GPU timer round a pass, only while PSX_DDGI is set and the driver has timer queries:
 * begin (false: not timed), then end with the milliseconds it took. */
bool ddgi_timer_begin(GLuint* query);
double ddgi_timer_end(GLuint query);

/* Lamps as the shaders take them, three vec4 each: (position, range), (colour, power),
 * (direction, w); w is the fade for fitted lamps and -fade for frame lamps. Fitted
 * lamps only with `fitted`, frame lamps (kind 1) only with `frame`. The count. */
int ddgi_pack_lamps(const ddgi_light_state* s, bool fitted, bool frame, float out[DDGI_STATE_LAMPS * 12]);
#endif
