// The mirror's programs, textures, framebuffers and vertex arrays on the current
// context, and their release.
#include <stdio.h>
#include <stdlib.h>

#include <initializer_list>

#include "gpu/gpu.h"
#include "renderer_gl/gl_backend.h"
#include "renderer_gl/gl_cap_cache.h"
#include "renderer_gl/gl_coherency.h"
#include "renderer_gl/gl_renderer.h"
#include "renderer_gl/gl_shaders.h"
#include "renderer_gl/gl_utils.h"

namespace {

// Builds and tears down the GL objects of the mirror, all held in the shared gl state. Setup
// compiles the programs, creates the targets, then looks up uniform locations, sets starting
// values, lays out the vertex arrays, clears the scaled target and resets the batch and coherency
// state. Locations must be found before the values are written, since they belong to the program
// just linked. Release undoes whatever exists, so it also cleans up after a setup that stopped
// halfway. Both need the owning context to be current.
void locate_programs() {
    GlProgramUntextured& u = gl.untextured;
    u.shift = glGetUniformLocation(u.program, "u_shift");
    u.xoff = glGetUniformLocation(u.program, "u_xoff");
    u.xhalf = glGetUniformLocation(u.program, "u_xhalf");
    u.xscale = glGetUniformLocation(u.program, "u_xscale");
    u.xcenter = glGetUniformLocation(u.program, "u_xcenter");
    u.visual = glGetUniformLocation(u.program, "u_visual");
    u.camera = glGetUniformLocation(u.program, "u_camera");
    u.visual_options = glGetUniformLocation(u.program, "u_visual_options");
    GlProgramCopy& c = gl.copy;
    c.src = glGetUniformLocation(c.program, "u_src");
    c.stp_pass = glGetUniformLocation(c.program, "u_stp_pass");
    c.maskset = glGetUniformLocation(c.program, "u_maskset");
    c.src_div = glGetUniformLocation(c.program, "u_src_div");
    c.src_off = glGetUniformLocation(c.program, "u_src_off");
    c.shift = glGetUniformLocation(c.program, "u_shift");
    gl.resolve_hr = glGetUniformLocation(gl.resolve, "u_hr");
    gl.resolve_scale = glGetUniformLocation(gl.resolve, "u_scale");
    gl.mask_discard_src = glGetUniformLocation(gl.mask_discard, "u_src");
}

// Half a target pixel in from the vertex, a little less, so that edges never fall on
// pixel centres.
void initial_uniforms() {
    // At scale 1 this is 0.5 - 0.015625 = 0.484375, at scale 4 it is 0.109375. It depends on
    // gl.scale, so the scale must be settled first.
    const float shift = 0.5f / (float)gl.scale - 1.0f / 64.0f;
    const GlProgramUntextured& u = gl.untextured;
    // glUniform calls act on the program in use, so each group follows its own glUseProgram. The
    // values stay with the program until they are written again.
    glUseProgram(u.program);
    glUniform1f(u.shift, shift);
    glUniform1f(u.xoff, 0.0f);
    glUniform1f(u.xhalf, 512.0f);
    glUniform1f(u.xscale, 1.0f);
    glUniform1f(u.xcenter, 0.0f);
    glUniform1f(u.visual, 0.0f);
    glUniform4f(u.camera, 0.0f, 1.0f, 160.0f, 120.0f);
    glUniform4f(u.visual_options, 160.0f, 0.0f, 0.0f, 0.0f);
    glUseProgram(gl.copy.program);
    glUniform1f(gl.copy.shift, shift);
    glUniform1i(gl.copy.src, 0);
    glUseProgram(0);
}

// Each attribute pointer records the buffer bound to GL_ARRAY_BUFFER at that moment, so the buffer
// is bound before the pointers are set, and unbinding it at the end does not disturb the arrays.
void make_vertex_arrays() {
    glGenVertexArrays(1, &gl.vao_untextured);
    glGenBuffers(1, &gl.vbo_untextured);
    glBindVertexArray(gl.vao_untextured);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_untextured);
    const GLsizei stride = GL_UNTEXTURED_FLOATS * sizeof(float);
    // Sizes count floats and offsets count bytes: 2 floats end at 8, 4 more at 24, then 28, 36 and
    // 40. A vertex therefore fills 10 floats, and a layout change must touch both lists, the
    // shader's locations and the code that writes the vertices.
    const int sizes[5] = {2, 4, 1, 2, 1}, offsets[5] = {0, 8, 24, 28, 36};
    for (GLuint i = 0; i < 5; ++i) {
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, (const void*)(uintptr_t)offsets[i]);
        glEnableVertexAttribArray(i);
    }
    glGenVertexArrays(1, &gl.vao_copy);
    glGenBuffers(1, &gl.vbo_copy);
    glBindVertexArray(gl.vao_copy);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_copy);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(0);
    // This array has no attributes. A core profile still needs some vertex array bound for a draw
    // that reads none.
    glGenVertexArrays(1, &gl.vao_empty);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Returns false on a failed allocation or framebuffer and leaves what was already made in gl, for
// the caller to release.
bool make_targets() {
    const int s = gl.scale;
    gl.staging = (uint8_t*)malloc((size_t)GL_VRAM_W * GL_VRAM_H * 4);
    if (!gl.staging) return false;
    gl.scaled_tex = gl_create_texture(GL_RGBA8, GL_VRAM_W * s, GL_VRAM_H * s, GL_RGBA, GL_UNSIGNED_BYTE);
    gl.copy_tex = gl_create_texture(GL_RGBA8, GL_VRAM_W * s, GL_VRAM_H * s, GL_RGBA, GL_UNSIGNED_BYTE);
    gl.native_color_tex = gl_create_texture(GL_RGBA8, GL_VRAM_W, GL_VRAM_H, GL_RGBA, GL_UNSIGNED_BYTE);
    // An integer texture takes its pixels as GL_RED_INTEGER; plain GL_RED would be an error here
    // and in later uploads.
    gl.native_vram_tex = gl_create_texture(GL_R16UI, GL_VRAM_W, GL_VRAM_H, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    glGenBuffers(1, &gl.upload_pbo);
    const uint32_t zero_rgba = 0;
    const uint16_t zero_16 = 0;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, gl.native_color_tex);
    // Only texel (0, 0) is written here, and likewise below, so this does not clear the textures.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &zero_rgba);
    glBindTexture(GL_TEXTURE_2D, gl.native_vram_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT, &zero_16);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    glGenRenderbuffers(1, &gl.scaled_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, gl.scaled_rb);
    // Depth and stencil share one renderbuffer that must match the scaled colour texture in size.
    // Only the scaled framebuffer gets it; the other two pass 0.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_VRAM_W * s, GL_VRAM_H * s);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return gl_fbo_attach_color(&gl.scaled_fbo, gl.scaled_tex, gl.scaled_rb) &&
           gl_fbo_attach_color(&gl.native_fbo, gl.native_vram_tex, 0) &&
           gl_fbo_attach_color(&gl.copy_fbo, gl.copy_tex, 0);
}

// Zero stands for no object. Setting the name back to 0 after the delete lets release run twice,
// or after a partial setup, without deleting a name that GL may have handed out again.
template <typename T, typename F>
void free_names(T& name, F&& release) {
    if (name) release(1, &name);
    name = 0;
}

}  // namespace

extern "C" int gl_init_draw_pipeline(void) {
    // A second setup would overwrite the names in gl and leak the old objects, so they are
    // released first.
    if (gl.ready) gl_release_draw_pipeline();
    gl_context_lost_clear();
    // The requested scale is taken over only here. Texture sizes and the vertex shift both derive
    // from gl.scale, so a new request has to wait for the next setup.
    gl.scale = gl.scale_requested;
    gl.untextured.program = gl_build_program_vs_fs(gl_shader_untextured_vert, gl_shader_untextured_frag);
    gl.copy.program = gl_build_program_vs_fs(gl_shader_copy_vert, gl_shader_copy_frag);
    gl.resolve = gl_build_program_vs_fs(gl_shader_fullscreen_vert, gl_shader_resolve_frag);
    gl.mask_discard = gl_build_program_vs_fs(gl_shader_fullscreen_vert, gl_shader_mask_discard_frag);
    // The targets are made only when all four programs were built, as the || chain stops at the
    // first failure.
    if (!gl.untextured.program || !gl.copy.program || !gl.resolve || !gl.mask_discard || !make_targets()) {
        gl_release_draw_pipeline();
        return 0;
    }
    locate_programs();
    initial_uniforms();
    make_vertex_arrays();
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    // glClear obeys the scissor, the colour mask and the stencil mask, so all three are opened
    // first; otherwise part of the target would keep undefined contents.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // From here on stencil writes reach bit 0 only, until other code changes the mask.
    glStencilMask(1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.drawn.present = false;
    gl.pending.count = 0;
    gl.batch_count = 0;
    gl.ready = true;
    if (!gl.vram) gl.vram = gpu_vram();  // the table may be made current after the GPU reset
    // The corners are inclusive, hence the -1. The new targets hold none of the picture, so the
    // whole of VRAM is noted as written by the CPU. This comes after pending.count is zeroed,
    // which would otherwise discard rectangles noted earlier.
    gl_note_cpu_upload_rect(0, 0, GL_VRAM_W - 1, GL_VRAM_H - 1);
    gl.gl_newer = false;
    gl.stencil_in_step = true;
    gl.depth24 = false;
    gl.depth24_rect.present = false;
    gl_drawn_tiles_set_all();
    printf(
        "morvelant: GL GPU pipeline ready (internal scale %dx, mask-bit stencil, texture window, "
        "GPU copy/upload)\n",
        gl.scale);
    return 1;
}

// Clearing ready first makes entry points that test it, such as gl_draw_textured_triangle, return
// early. Batched untextured vertices and pending uploads are dropped, not drawn. gl.vram is left
// alone, and the next setup keeps using it.
extern "C" void gl_release_draw_pipeline(void) {
    gl.ready = false;
    gl.batch_count = 0;
    gl.pending.count = 0;
    gl.drawn.present = false;
    // Programs have a loop of their own because glDeleteProgram takes a single name, not a count
    // and an array.
    for (GLuint* p : {&gl.untextured.program, &gl.copy.program, &gl.resolve, &gl.mask_discard}) {
        if (*p) glDeleteProgram(*p);
        *p = 0;
    }
    auto textures = [](GLsizei n, const GLuint* t) { glDeleteTextures(n, t); };
    free_names(gl.scaled_tex, textures);
    free_names(gl.copy_tex, textures);
    free_names(gl.native_color_tex, textures);
    free_names(gl.native_vram_tex, textures);
    auto framebuffers = [](GLsizei n, const GLuint* f) { glDeleteFramebuffers(n, f); };
    free_names(gl.scaled_fbo, framebuffers);
    free_names(gl.copy_fbo, framebuffers);
    free_names(gl.native_fbo, framebuffers);
    free_names(gl.scaled_rb, [](GLsizei n, const GLuint* r) { glDeleteRenderbuffers(n, r); });
    auto buffers = [](GLsizei n, const GLuint* b) { glDeleteBuffers(n, b); };
    free_names(gl.upload_pbo, buffers);
    free_names(gl.vbo_untextured, buffers);
    free_names(gl.vbo_copy, buffers);
    auto arrays = [](GLsizei n, const GLuint* a) { glDeleteVertexArrays(n, a); };
    free_names(gl.vao_untextured, arrays);
    free_names(gl.vao_copy, arrays);
    free_names(gl.vao_empty, arrays);
    free(gl.staging);
    // Nulling the pointer keeps a repeated release harmless, since free accepts null.
    gl.staging = nullptr;
}

// True only between a completed setup and the next release. It reads a flag and makes no GL call.
extern "C" int gl_pipeline_ready(void) { return gl.ready; }
