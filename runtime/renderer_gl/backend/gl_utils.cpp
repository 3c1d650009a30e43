// Shaders and programs, framebuffers, textures, multisampled attachments, the GL error
// reader and its context-lost latch, and the thread and timing queries.
#include "renderer_gl/backend/gl_utils.h"

#include <stdio.h>
#include <string.h>

#include "platform/clock.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_neighbours.h"

namespace {

// Wraps the GL work the renderer repeats: building programs from source, making framebuffers,
// textures and multisampled attachments, reading errors and deleting names. A program is built by
// compiling its vertex shader, then compiling and linking the fragment shader against it; a failed
// step prints the driver's log and yields 0. The multisample helpers attach to whatever
// framebuffer the caller has bound, trying a texture first and a renderbuffer second. Deletes pass
// through one switch that can turn them into no-ops, and a lost context stays recorded until it is
// cleared explicitly.
bool context_lost = false;
bool names_forgotten = false;  // set only on the thread that shuts the renderer down
// Null means errors come from glGetError; otherwise both error checks below read through this
// function.
gl_error_reader error_reader = nullptr;
bool timing_statistics = false;
// Sample count of the latest depth fallback, kept so the notice is not repeated for the same
// count; -1 matches no real count, so the first fallback can be reported.
int last_depth_fallback_samples = -1;

GLenum read_gl_error() { return glGetError(); }

// A delete the renderer asks for, made only while its names are its context's to delete.
template <typename F, typename... A>
void unless_forgotten(F remove, A... args) {
    // GL names are small integers that belong to a context, so a number kept from one context
    // could name a live object in another, and deleting it there would destroy that object.
    if (!names_forgotten) remove(args...);
}

// The format goes to printf with one argument, so it must hold exactly one %s. A negative length
// counts as an empty log.
void print_log(const char* format, const char* log, GLint length) {
    char text[1024];
    gl_copy_info_log(text, log, length > 0 ? (size_t)length : 0);
    printf(format, text);
}

void shader_log(GLuint shader) {
    char log[1024] = "";
    GLsizei length = 0;
    glGetShaderInfoLog(shader, sizeof log, &length, log);
    print_log("morvelant: GL shader compile failed: %s\n", log, length);
}

void program_log(GLuint program) {
    char log[1024] = "";
    GLsizei length = 0;
    glGetProgramInfoLog(program, sizeof log, &length, log);
    print_log("morvelant: GL program link failed: %s\n", log, length);
}

// Tests whichever framebuffer is bound, so callers check before they unbind.
bool framebuffer_complete() {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    printf("morvelant: GL FBO incomplete (0x%X)\n", status);
    return false;
}

// A multisampled texture at `attachment` when the driver offers `samples`; it stays
// only when `keep` accepts the count it reads back.
GLuint try_msaa_texture(GLenum limit, GLenum format, GLenum attachment, int samples, int width, int height,
                        bool (*keep)(int requested, int got)) {
    if (!gl_capabilities()->texture_multisample) return 0;
    GLint most = 0;
    glGetIntegerv(limit, &most);
    // Stops before any GL object is made: with a limit of 4, a request for 8 returns 0 and the
    // caller falls back.
    if (most < samples) return 0;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, texture);
    // GL_TRUE asks for fixed sample locations, which GL requires of a multisampled texture when
    // the same framebuffer also holds a renderbuffer, as happens when only one of colour and depth
    // falls back.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, format, width, height, GL_TRUE);
    GLint got = 0;
    // A driver may allocate more samples than requested, so the real count is read back for keep
    // to judge.
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &got);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE, texture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE && keep(samples, got)) return texture;
    // Empties the attachment point for the fallback; the explicit detach holds even when the
    // delete below is switched off.
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D_MULTISAMPLE, 0, 0);
    gl_delete_textures(1, &texture);
    return 0;
}

GLuint msaa_renderbuffer(GLenum format, GLenum attachment, int samples, int width, int height) {
    if (!gl_capabilities()->renderbuffer_multisample) return 0;
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
    return rb;
}

}  // namespace

extern "C" {

// Always terminates the output, and the log itself need not be terminated. A length of 5000 copies
// 1023 bytes and puts the zero at index 1023; a null log gives an empty string.
void gl_copy_info_log(char out[1024], const char* log, size_t length) {
    if (!log) length = 0;
    if (length > 1023) length = 1023;
    if (length) memcpy(out, log, length);
    out[length] = '\0';
}

GLuint gl_compile_shader(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    if (!shader) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    shader_log(shader);
    gl_delete_shader(shader);
    return 0;
}

// The vertex shader stays the caller's, on success and on failure, so one can be linked into
// several programs.
GLuint gl_link_program(GLuint vertex_shader, const char* fragment_source, int dual_source) {
    if (!vertex_shader) return 0;
    const GLuint fragment = gl_compile_shader(GL_FRAGMENT_SHADER, fragment_source);
    if (!fragment) return 0;
    const GLuint program = glCreateProgram();
    if (!program) {
        gl_delete_shader(fragment);
        return 0;
    }
    glAttachShader(program, vertex_shader);
    glAttachShader(program, fragment);
    if (dual_source) {
        // Both outputs go to colour 0: index 0 is the source colour and index 1 the second source
        // that blend factors can read. Bindings take effect only at a link, so they must precede
        // glLinkProgram.
        glBindFragDataLocationIndexed(program, 0, 0, "frag");
        glBindFragDataLocationIndexed(program, 0, 1, "blend_factor");
    }
    glLinkProgram(program);
    // An attached shader is only marked here; GL frees it once the program is deleted, so no
    // separate name has to be kept.
    gl_delete_shader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    program_log(program);
    gl_delete_program(program);
    return 0;
}

GLuint gl_build_program_vs_fs_dual(const char* vertex_source, const char* fragment_source, int dual_source) {
    const GLuint vertex = gl_compile_shader(GL_VERTEX_SHADER, vertex_source);
    if (!vertex) return 0;
    const GLuint program = gl_link_program(vertex, fragment_source, dual_source);
    gl_delete_shader(vertex);
    return program;
}

GLuint gl_build_program_vs_fs(const char* vertex_source, const char* fragment_source) {
    return gl_build_program_vs_fs_dual(vertex_source, fragment_source, 0);
}

// Makes a new framebuffer on every call and leaves binding 0 behind, not the one the caller had. A
// zero depth_stencil_rb means colour only.
int gl_fbo_attach_color(GLuint* framebuffer, GLuint color_texture, GLuint depth_stencil_rb) {
    glGenFramebuffers(1, framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_texture, 0);
    if (depth_stencil_rb)
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_stencil_rb);
    const bool ok = framebuffer_complete();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

// Builds and checks the colour-only framebuffer first, then binds it again to add depth. The
// texture needs a combined depth and stencil format, since it fills both attachment points.
int gl_fbo_attach_color_depth(GLuint* framebuffer, GLuint color_texture, GLuint depth_texture) {
    if (!gl_fbo_attach_color(framebuffer, color_texture, 0)) return 0;
    glBindFramebuffer(GL_FRAMEBUFFER, *framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth_texture, 0);
    const bool ok = framebuffer_complete();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (ok) return 1;
    gl_delete_framebuffers(1, framebuffer);
    *framebuffer = 0;
    return 0;
}

GLuint gl_create_texture(GLenum internal_format, int width, int height, GLenum format, GLenum type) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmaps, and with level 0 alone the texture would be
    // incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null pointer reserves storage without filling it, so the contents are undefined until
    // written. The texture is left bound on the active unit.
    glTexImage2D(GL_TEXTURE_2D, 0, (GLint)internal_format, width, height, 0, format, type, nullptr);
    return texture;
}

// At most one of the two names comes back nonzero. The texture must have exactly the requested
// count: asking for 4 and getting 8 rejects it and tries the renderbuffer.
void gl_attach_msaa_color(GLuint* texture, GLuint* renderbuffer, int samples, int width, int height) {
    *renderbuffer = 0;
    *texture = try_msaa_texture(GL_MAX_COLOR_TEXTURE_SAMPLES, GL_RGBA8, GL_COLOR_ATTACHMENT0, samples, width, height,
                                [](int requested, int got) { return got == requested; });
    if (!*texture) *renderbuffer = msaa_renderbuffer(GL_RGBA8, GL_COLOR_ATTACHMENT0, samples, width, height);
}

// Looser than colour: any count up to 8 is kept, so asking for 4 and getting 8 passes, while
// getting 16 falls back.
void gl_attach_msaa_depth(GLuint* texture, GLuint* renderbuffer, int samples, int width, int height) {
    *renderbuffer = 0;
    *texture = try_msaa_texture(GL_MAX_DEPTH_TEXTURE_SAMPLES, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, samples,
                                width, height, [](int, int got) { return got <= 8; });
    if (*texture) return;
    *renderbuffer = msaa_renderbuffer(GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT, samples, width, height);
    // Successive fallbacks at 4, 4 and 8 samples print twice, for the first 4 and for the 8.
    if (gl_capabilities()->texture_barrier && samples != last_depth_fallback_samples)
        printf(
            "morvelant: GL has no multisample depth texture at %d samples, a held sprite keeps "
            "the depth test there\n",
            samples);
    last_depth_fallback_samples = samples;
}

void gl_set_error_reader(gl_error_reader reader) { error_reader = reader; }

GLenum gl_read_error(void) { return error_reader ? error_reader() : read_gl_error(); }

// GL can hold several error flags and hands back one per read, hence the loop. Returns 1 once none
// are left, and 0 without reading when the context is already known to be lost.
int gl_drain_errors(void) {
    if (context_lost) return 0;
    for (GLenum e = gl_read_error(); e != GL_NO_ERROR; e = gl_read_error()) {
        if (e == GL_CONTEXT_LOST) {
            context_lost = true;
            return 0;
        }
    }
    return 1;
}

// Reads a single error and returns 1 only if there was none. After a loss it keeps returning 0,
// even when the read itself finds nothing.
int gl_check_error_context_lost(void) {
    const GLenum e = gl_read_error();
    if (e == GL_CONTEXT_LOST) context_lost = true;
    return e == GL_NO_ERROR && !context_lost;
}

int gl_context_lost(void) { return context_lost; }
void gl_context_lost_clear(void) { context_lost = false; }

int gl_on_render_thread(void) { return render_thread_active() && render_thread_is_current(); }

void gl_set_sample_shading(int on) {
    // Per-sample shading is not a cached capability; only the cache's switch is read.
    (void)gl_cap_bit(GL_SAMPLE_SHADING);
    if (!on) {
        glDisable(GL_SAMPLE_SHADING);
        return;
    }
    glEnable(GL_SAMPLE_SHADING);
    const GlCapabilities* caps = gl_capabilities();
    // 1 selects the core entry point and 2 the ARB one; a value of 1.0 asks for every sample to be
    // shaded separately. With neither, only the enable applies.
    if (caps->min_sample_shading == 1)
        glMinSampleShading(1.0f);
    else if (caps->min_sample_shading == 2)
        glMinSampleShadingARB(1.0f);
}

void gl_set_timing_statistics(int on) { timing_statistics = on != 0; }

double gl_perf_clock_ms(void) {
    if (!timing_statistics) return 0.0;
    return (double)platform_monotonic_ns() / 1.0e6;
}

uint32_t gl_host_ui_wanted(void) {
    return gl_on_render_thread() ? render_thread_host_ui_bits() : host_menu_render_request();
}

// While on, the delete wrappers below ignore their arguments and make no GL call; callers'
// variables keep their old numbers.
void gl_forget_names(int on) { names_forgotten = on != 0; }
int gl_names_forgotten(void) { return names_forgotten; }

void gl_delete_textures(GLsizei n, const GLuint* names) { unless_forgotten(glDeleteTextures, n, names); }
void gl_delete_framebuffers(GLsizei n, const GLuint* names) { unless_forgotten(glDeleteFramebuffers, n, names); }
void gl_delete_renderbuffers(GLsizei n, const GLuint* names) { unless_forgotten(glDeleteRenderbuffers, n, names); }
void gl_delete_buffers(GLsizei n, const GLuint* names) { unless_forgotten(glDeleteBuffers, n, names); }
void gl_delete_vertex_arrays(GLsizei n, const GLuint* names) { unless_forgotten(glDeleteVertexArrays, n, names); }
void gl_delete_queries(GLsizei n, const GLuint* names) { unless_forgotten(glDeleteQueries, n, names); }
void gl_delete_program(GLuint program) { unless_forgotten(glDeleteProgram, program); }
void gl_delete_shader(GLuint shader) { unless_forgotten(glDeleteShader, shader); }

}  // extern "C"
