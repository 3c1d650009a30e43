/* Services every GL path uses: the entry points and the capabilities they give,
 * shaders and programs, framebuffers, textures, multisampled attachments, the GL error
 * reader with its context-lost latch, and a few thread and timing queries. All run on
 * the thread that holds the GL context. */
#ifndef MORVELANT_RENDERER_GL_UTILS_H
#define MORVELANT_RENDERER_GL_UTILS_H
#include <epoxy/gl.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* What the context offers beyond the required set. epoxy aborts on a function the
 * context lacks, so each is taken from the version (major * 10 + minor) and the
 * extension list alone. */
typedef struct GlCapabilities {
    int version;
    int required;           /* every required function exists */
    int texture_barrier;    /* 0 none, 1 glTextureBarrier, 2 glTextureBarrierNV */
    int sample_mask;        /* glGetMultisamplefv with GL_ARB_sample_shading */
    int min_sample_shading; /* 0 none, 1 glMinSampleShading, 2 glMinSampleShadingARB */
    int copy_image;         /* glCopyImageSubData */
    int vertex_attrib_binding;
    int delete_vertex_arrays;
    int renderbuffer_multisample;
    int texture_multisample;
    int timer_query;
} GlCapabilities;

typedef int (*gl_extension_test)(const char* name, void* user);
/* The capabilities of a context of `version` whose extensions `has` answers. */
GlCapabilities gl_capabilities_for(int version, gl_extension_test has, void* user);
/* Those of the last gl_load_entry_points (all zero before). */
const GlCapabilities* gl_capabilities(void);

/* Takes the capabilities of the current context and prints the driver and held-sprite
 * lines; true when the whole required set exists. */
int gl_load_entry_points(void);
/* The held-sprite line's answer for these capabilities. */
const char* gl_held_sprite_answer(const GlCapabilities* caps);

GLuint gl_compile_shader(GLenum type, const char* source);
GLuint gl_link_program(GLuint vertex_shader, const char* fragment_source, int dual_source);
GLuint gl_build_program_vs_fs(const char* vertex_source, const char* fragment_source);
GLuint gl_build_program_vs_fs_dual(const char* vertex_source, const char* fragment_source, int dual_source);
/* An information log cut to the 1024-character buffer (1023 and the terminator). */
void gl_copy_info_log(char out[1024], const char* log, size_t length);

int gl_fbo_attach_color(GLuint* framebuffer, GLuint color_texture, GLuint depth_stencil_rb);
int gl_fbo_attach_color_depth(GLuint* framebuffer, GLuint color_texture, GLuint depth_texture);
GLuint gl_create_texture(GLenum internal_format, int width, int height, GLenum format, GLenum type);
void gl_attach_msaa_color(GLuint* texture, GLuint* renderbuffer, int samples, int width, int height);
void gl_attach_msaa_depth(GLuint* texture, GLuint* renderbuffer, int samples, int width, int height);

/* GL errors are read through one reader (glGetError unless a test feeds its own). */
typedef GLenum (*gl_error_reader)(void);
void gl_set_error_reader(gl_error_reader reader);
GLenum gl_read_error(void);
int gl_drain_errors(void);
int gl_check_error_context_lost(void);
int gl_context_lost(void);
/* Clears the latch; only a new draw pipeline (a new context) does this. */
void gl_context_lost_clear(void);

/* Every object the renderer deletes goes through these. While its context could not be
 * made current (the host's shutdown), they make no GL call: the names are only
 * forgotten, for another context's objects may carry the same ones. */
void gl_forget_names(int on);
int gl_names_forgotten(void);
void gl_delete_textures(GLsizei n, const GLuint* names);
void gl_delete_framebuffers(GLsizei n, const GLuint* names);
void gl_delete_renderbuffers(GLsizei n, const GLuint* names);
void gl_delete_buffers(GLsizei n, const GLuint* names);
void gl_delete_vertex_arrays(GLsizei n, const GLuint* names);
void gl_delete_queries(GLsizei n, const GLuint* names);
void gl_delete_program(GLuint program);
void gl_delete_shader(GLuint shader);

int gl_on_render_thread(void);
void gl_set_sample_shading(int on);
/* Milliseconds of the performance clock while timing statistics are on, else 0. */
double gl_perf_clock_ms(void);
void gl_set_timing_statistics(int on);
uint32_t gl_host_ui_wanted(void);

#ifdef __cplusplus
}
#endif
#endif
