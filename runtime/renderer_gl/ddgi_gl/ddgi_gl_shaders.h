/* Probe lighting's GLSL texts (compiled in with the other stages' shaders). */
#ifndef MORVELANT_DDGI_GL_SHADERS_H
#define MORVELANT_DDGI_GL_SHADERS_H
extern "C" {
extern const char* const gl_shader_ddgi_common_glsl;
/* The frag texts are bodies: ddgi_program gets the trace, state, blend and lamp ones, while the
   composite is linked with the presenter's vertex shader instead. */
extern const char* const gl_shader_ddgi_trace_frag;
extern const char* const gl_shader_ddgi_probe_state_frag;
extern const char* const gl_shader_ddgi_probe_blend_frag;
extern const char* const gl_shader_ddgi_lamp_frag;
extern const char* const gl_shader_ddgi_composite_frag;
extern const char* const gl_shader_ddgi_map_vert;
extern const char* const gl_shader_ddgi_map_frag;
extern const char* const gl_shader_ddgi_air_frag;
}
#endif
