/* The GLSL texts of the stages' shaders/, compiled in (gl_shader_texts.cpp is generated). */
#ifndef MORVELANT_RENDERER_GL_SHADERS_H
#define MORVELANT_RENDERER_GL_SHADERS_H
#ifdef __cplusplus
extern "C" {
#endif

/* Declares the shader sources as plain C strings, so C and C++ callers can hand one straight to a
   compile step such as gl_compile_shader. Both the characters and the pointers are const, so
   nothing can swap a text at run time. In C++ a const at namespace scope is private to its file
   unless declared extern, so the defining file has to see these declarations or repeat extern "C". */
extern const char* const gl_shader_untextured_vert;
/* Every text has the same type, so the C++ compiler accepts one for the wrong stage; the mistake
   shows only when the driver compiles it. */
extern const char* const gl_shader_untextured_frag;
extern const char* const gl_shader_copy_vert;
extern const char* const gl_shader_copy_frag;
extern const char* const gl_shader_fullscreen_vert;
extern const char* const gl_shader_resolve_frag;
extern const char* const gl_shader_mask_discard_frag;
extern const char* const gl_shader_draw_vert;
extern const char* const gl_shader_draw_frag;
extern const char* const gl_shader_present_vert;
extern const char* const gl_shader_present_frag;
extern const char* const gl_shader_copy_present_frag;
extern const char* const gl_shader_mitchell_frag;
extern const char* const gl_shader_blend_frag;
extern const char* const gl_shader_aa_frag;
extern const char* const gl_shader_present_sample_glsl;
extern const char* const gl_shader_draw_mirror_frag;
extern const char* const gl_shader_draw_hold_glsl;
extern const char* const gl_shader_draw_hold_tail_glsl;
extern const char* const gl_shader_ssao_frag;
extern const char* const gl_shader_shade_frag;
extern const char* const gl_shader_draw_sky_glsl;
extern const char* const gl_shader_sky_vert;
extern const char* const gl_shader_sky_common_glsl;
extern const char* const gl_shader_sky_panorama_frag;
extern const char* const gl_shader_sky_cloud_frag;
extern const char* const gl_shader_sky_smoke_vert;
extern const char* const gl_shader_sky_smoke_frag;
extern const char* const gl_shader_sky_terrain_vert;
extern const char* const gl_shader_sky_terrain_frag;
extern const char* const gl_shader_crack_mark_frag;

#ifdef __cplusplus
}
#endif
#endif
