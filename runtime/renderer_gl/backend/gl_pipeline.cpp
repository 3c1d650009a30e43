// The mirror's programs, textures, framebuffers and vertex arrays on the current
// context, and their release.
#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "gpu/gpu.h"
#include "renderer_gl/ddgi_gl/ddgi_render.h"
#include "renderer_gl/enhance/gl_sky_map.h"
#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/enhance/gl_depth_passes.h"
#include "renderer_gl/present/gl_mirror_program.h"
#include "renderer_gl/backend/gl_game_data.h"
#include "renderer_gl/enhance/gl_sky.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// Builds the programs, textures, framebuffers and vertex arrays on the current context and keeps
// their names in the shared `gl` record. gl_init_draw_pipeline drives it in a fixed order:
// programs, then targets, then uniform locations and first values, then vertex arrays, a cleared
// scaled target, and finally the ready flag. A failed program or target sends it through
// gl_release_draw_pipeline, which copes with a half-built state because a zero name is skipped.
// Releasing also zeroes each name it frees, so the pair can be run again for a new scale or
// context.
void locate(GLuint program, std::initializer_list<std::pair<GLint*, const char*>> uniforms) {
    for (const auto& [where, name] : uniforms) *where = glGetUniformLocation(program, name);
}

// The placement and visual uniforms the untextured and draw programs share.
void locate_transform(GLuint program, const std::array<GLint*, 8>& out) {
    // The order is a contract: both callers pass their fields in it, and initial_uniforms sets
    // values by the same positions, so index 0 is the shift and index 7 the visual options.
    // Reorder all of them together.
    static const char* const kNames[8] = {"u_shift",   "u_xoff",   "u_xhalf",  "u_xscale",
                                          "u_xcenter", "u_visual", "u_camera", "u_visual_options"};
    // A uniform that the linker dropped comes back as -1, and GL ignores a glUniform call on -1,
    // so no check is needed.
    for (int i = 0; i < 8; ++i) *out[(size_t)i] = glGetUniformLocation(program, kNames[i]);
}

}  // namespace

// Expects d.program to be linked already. Locations belong to one linked program, so another
// program built from the same sources needs its own call.
void gl_locate_draw_program(GlProgramDraw& d) {
    locate_transform(d.program, {&d.shift, &d.xoff, &d.xhalf, &d.xscale, &d.xcenter, &d.visual, &d.camera,
                                 &d.visual_options});
    locate(d.program, {{&d.vram, "u_vram"},
                       {&d.semipass, "u_semipass"},
                       {&d.semimode, "u_semimode"},
                       {&d.twin, "u_twin"},
                       {&d.maskset, "u_maskset"},
                       {&d.filter, "u_filter"}});
}

namespace {

// Runs once the five program names are known to be non-zero, and before initial_uniforms, which
// writes through the locations found here.
void locate_programs() {
    GlProgramUntextured& u = gl.untextured;
    locate_transform(u.program, {&u.shift, &u.xoff, &u.xhalf, &u.xscale, &u.xcenter, &u.visual, &u.camera,
                                 &u.visual_options});
    GlProgramCopy& c = gl.copy;
    locate(c.program, {{&c.src, "u_src"},
                       {&c.stp_pass, "u_stp_pass"},
                       {&c.maskset, "u_maskset"},
                       {&c.src_div, "u_src_div"},
                       {&c.src_off, "u_src_off"},
                       {&c.shift, "u_shift"}});
    gl.resolve_hr = glGetUniformLocation(gl.resolve, "u_hr");
    gl.resolve_scale = glGetUniformLocation(gl.resolve, "u_scale");
    gl.mask_discard_src = glGetUniformLocation(gl.mask_discard, "u_src");
    gl_locate_draw_program(gl.draw);
}

// The vertex source with its depth statements, or the plain one when the rewrite is
// refused. With `hold`, a rewritten draw program takes the held-sprite fragment
// variant, falling back to the plain fragment source when that does not build.
GLuint build_with_depth(const char* vertex, int location, int with_ground, const char* fragment, int dual,
                        bool hold = false) {
    // `location` is the attribute that carries the camera depth and has to agree with the vertex
    // layouts: 4 is the last of the five untextured attributes, 12 the single float at byte 92 of
    // a textured vertex.
    char* rewritten = gl_add_depth_output(vertex, location, with_ground);
    GLuint program = 0;
    if (rewritten && hold) {
        char* held = gl_derive_hold_program_source(fragment);
        // A failed build leaves `program` at 0, which lets the plain fragment source be tried
        // below with the same rewritten vertex source.
        if (held) program = gl_build_program_vs_fs_dual(rewritten, held, dual);
        gl_free_source(held);
    }
    if (!program) program = gl_build_program_vs_fs_dual(rewritten ? rewritten : vertex, fragment, dual);
    gl_free_source(rewritten);
    return program;
}

// The mirror's depth-only variant: the rewritten vertex source with the mirror
// fragment source cut before its colour; 0 when either is missing.
GLuint build_depth_variant() {
    char* vertex = gl_add_depth_output(gl_shader_draw_vert, 12, 1);
    char* fragment = gl_derive_depth_program_source(gl_mirror_fragment_source());
    // Both sources must exist before anything is compiled; the two frees below run in either case,
    // so a single missing source does not leak the other.
    const GLuint program = vertex && fragment ? gl_build_program_vs_fs_dual(vertex, fragment, 1) : 0;
    gl_free_source(vertex);
    gl_free_source(fragment);
    return program;
}

// Half a target pixel in from the vertex, a little less, so that edges never fall on
// pixel centres.
void initial_uniforms() {
    // At scale 1 this is 0.5 - 0.015625 = 0.484375, at scale 4 it is 0.125 - 0.015625 = 0.109375.
    // It depends on gl.scale, so a new scale needs these uniforms set again.
    const float shift = 0.5f / (float)gl.scale - 1.0f / 64.0f;
    const GlProgramUntextured& u = gl.untextured;
    const GlProgramDraw& d = gl.draw;
    const GLuint programs[2] = {u.program, d.program};
    const GLint locations[2][8] = {
        {u.shift, u.xoff, u.xhalf, u.xscale, u.xcenter, u.visual, u.camera, u.visual_options},
        {d.shift, d.xoff, d.xhalf, d.xscale, d.xcenter, d.visual, d.camera, d.visual_options}};
    for (int i = 0; i < 2; ++i) {
        const GLint* l = locations[i];
        // glUniform writes to the program in use, so each program is bound before its eight values
        // are set.
        glUseProgram(programs[i]);
        glUniform1f(l[0], shift);
        glUniform1f(l[1], 0.0f);
        glUniform1f(l[2], 512.0f);
        glUniform1f(l[3], 1.0f);
        glUniform1f(l[4], 0.0f);
        glUniform1f(l[5], 0.0f);
        glUniform4f(l[6], 0.0f, 1.0f, 160.0f, 120.0f);
        glUniform4f(l[7], 160.0f, 0.0f, 0.0f, 0.0f);
    }
    // These three reach the draw program because the loop above ends with it bound; swapping the
    // order of `programs` would send them to the untextured one.
    glUniform1i(d.vram, 0);
    glUniform1i(d.semipass, 0);
    glUniform1i(d.semimode, 0);
    glUseProgram(gl.copy.program);
    glUniform1f(gl.copy.shift, shift);
    glUniform1i(gl.copy.src, 0);
    glUseProgram(0);
}

}  // namespace

void gl_declare_textured_layout(void) {
    const int sizes[16] = {2, 2, 4, 2, 2, 1, 1, 4, 1, 1, 2, 1, 1, 3, 1, 2};
    // The offset grows by the size of attribute i before i is advanced. Attribute 2 therefore
    // starts at (2 + 2) * 4 = 16 bytes, and all sixteen add up to 30 floats, the 120-byte vertex.
    for (GLuint i = 0, offset = 0; i < 16; offset += (GLuint)sizes[i] * 4, ++i) {
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, GL_TEXTURED_FLOATS * sizeof(float),
                              (const void*)(uintptr_t)offset);
        glEnableVertexAttribArray(i);
    }
    // The element buffer binding is part of the vertex array's state, so any array declared
    // through this function draws with the shared indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer);
}

namespace {

void make_vertex_arrays() {
    glGenVertexArrays(1, &gl.vao_untextured);
    glGenBuffers(1, &gl.vbo_untextured);
    glBindVertexArray(gl.vao_untextured);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_untextured);
    const GLsizei stride = GL_UNTEXTURED_FLOATS * sizeof(float);
    // The offsets are running sums of the sizes in bytes: 2 floats end at 8, 4 more at 24, and the
    // last single float starts at 36, which makes a 40-byte vertex. A changed size moves every
    // later offset.
    const int sizes[5] = {2, 4, 1, 2, 1}, offsets[5] = {0, 8, 24, 28, 36};
    for (GLuint i = 0; i < 5; ++i) {
        glVertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, stride, (const void*)(uintptr_t)offsets[i]);
        glEnableVertexAttribArray(i);
    }
    // The textured batch: sixteen float attributes, 120 bytes a vertex, with the index
    // buffer whose last n entries visit n vertices last triangle first.
    glGenVertexArrays(1, &gl.vao_textured);
    glGenBuffers(1, &gl.vbo_textured);
    glGenBuffers(1, &gl.index_buffer);
    glBindVertexArray(gl.vao_textured);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_textured);
    static uint16_t indices[GL_BATCH_VERTICES];
    // With N vertices the first triangle written is N-3, N-2, N-1 and the last is 0, 1, 2, so the
    // final six entries read 3, 4, 5, 0, 1, 2. Triangles are reversed but the corners within each
    // keep their order. N has to be a multiple of three, and the indices have to fit 16 bits.
    for (int i = 0; i < GL_BATCH_VERTICES; i += 3)
        for (int k = 0; k < 3; ++k) indices[i + k] = (uint16_t)(GL_BATCH_VERTICES - 3 - i + k);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.index_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
    gl_declare_textured_layout();
    glGenVertexArrays(1, &gl.vao_copy);
    glGenBuffers(1, &gl.vbo_copy);
    glBindVertexArray(gl.vao_copy);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_copy);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glEnableVertexAttribArray(0);
    // Stays without attributes, for draws that take no vertex data; a core context still needs a
    // vertex array bound for those.
    glGenVertexArrays(1, &gl.vao_empty);
    // Unbound so that a later element buffer bind cannot change one of the arrays set up here.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// On false some objects may already exist. Nothing is undone here; the caller has to release the
// pipeline.
bool make_targets() {
    const int s = gl.scale;
    // Four bytes for each native texel, independent of the scale. gl_release_draw_pipeline frees
    // it.
    gl.staging = (uint8_t*)malloc((size_t)GL_VRAM_W * GL_VRAM_H * 4);
    if (!gl.staging) return false;
    gl.scaled_tex = gl_create_texture(GL_RGBA8, GL_VRAM_W * s, GL_VRAM_H * s, GL_RGBA, GL_UNSIGNED_BYTE);
    gl.copy_tex = gl_create_texture(GL_RGBA8, GL_VRAM_W * s, GL_VRAM_H * s, GL_RGBA, GL_UNSIGNED_BYTE);
    gl.native_color_tex = gl_create_texture(GL_RGBA8, GL_VRAM_W, GL_VRAM_H, GL_RGBA, GL_UNSIGNED_BYTE);
    // An integer format: shaders fetch the 16-bit words unchanged, not as fractions of one, and
    // transfers must use GL_RED_INTEGER.
    gl.native_vram_tex = gl_create_texture(GL_R16UI, GL_VRAM_W, GL_VRAM_H, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    glGenBuffers(1, &gl.upload_pbo);
    const uint32_t zero_rgba = 0;
    const uint16_t zero_16 = 0;
    // Rows are read without padding from here on: three 16-bit texels take 6 bytes, where the
    // default alignment of 4 would step 8. The setting belongs to the context and outlives this
    // function.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, gl.native_color_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &zero_rgba);
    glBindTexture(GL_TEXTURE_2D, gl.native_vram_tex);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RED_INTEGER, GL_UNSIGNED_SHORT, &zero_16);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    glGenRenderbuffers(1, &gl.scaled_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, gl.scaled_rb);
    // Sized like the scaled colour texture it is attached with. The other two framebuffers get no
    // depth or stencil.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GL_VRAM_W * s, GL_VRAM_H * s);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return gl_fbo_attach_color(&gl.scaled_fbo, gl.scaled_tex, gl.scaled_rb) &&
           gl_fbo_attach_color(&gl.native_fbo, gl.native_vram_tex, 0) &&
           gl_fbo_attach_color(&gl.copy_fbo, gl.copy_tex, 0);
}

// A geometry diagnostic is on when its variable is set, not empty and not "0...".
int diagnostic_on(const char* name) {
    const char* v = getenv(name);
    return v && v[0] && v[0] != '0';
}

// `release` has the shape of the glDelete calls, a count and a pointer. Zeroing the name
// afterwards makes a second release do nothing.
template <typename T, typename F>
void free_names(T& name, F&& release) {
    if (name) release(1, &name);
    name = 0;
}

}  // namespace

// Needs a current context. Returns 1 with gl.ready set, or 0 with everything built so far released
// again.
extern "C" int gl_init_draw_pipeline(void) {
    if (gl.ready) gl_release_draw_pipeline();
    gl_context_lost_clear();
    // The requested scale takes effect here. It has to be fixed before make_targets and
    // initial_uniforms, which both size their work by gl.scale.
    gl.scale = gl.scale_requested;
    // The environment is read again on each build and replaces whatever the two switches held
    // before.
    gl_settings.full_yaw = diagnostic_on("PSX_GEOMETRY_FULL_YAW");
    gl_settings.coverage_tint = diagnostic_on("PSX_GEOMETRY_COVERAGE_TINT");
    gl.untextured.program = build_with_depth(gl_shader_untextured_vert, 4, 0, gl_shader_untextured_frag, 0);
    gl.draw.program = build_with_depth(gl_shader_draw_vert, 12, 1, gl_shader_draw_frag, 1);
    gl.copy.program = gl_build_program_vs_fs(gl_shader_copy_vert, gl_shader_copy_frag);
    gl.resolve = gl_build_program_vs_fs(gl_shader_fullscreen_vert, gl_shader_resolve_frag);
    gl.mask_discard = gl_build_program_vs_fs(gl_shader_fullscreen_vert, gl_shader_mask_discard_frag);
    // make_targets comes last in the chain, so no texture is allocated when a program has failed.
    if (!gl.untextured.program || !gl.draw.program || !gl.copy.program || !gl.resolve || !gl.mask_discard || !make_targets()) {
        gl_release_draw_pipeline();
        return 0;
    }
    locate_programs();
    initial_uniforms();
    // Neither mirror program is checked here: a 0 is handed on and does not fail the pipeline.
    gl_mirror_program_adopt(build_with_depth(gl_shader_draw_vert, 12, 1, gl_mirror_fragment_source(), 1, true),
                            build_depth_variant());
    make_vertex_arrays();
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    // glClear obeys the scissor, the colour mask and the stencil mask, so all three are opened up
    // first; otherwise parts of the new target would keep undefined contents.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Later drawing may write just stencil bit 0, the copy of the mask bit. The clear before it
    // needed the full mask.
    glStencilMask(1);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.drawn.present = false;
    gl.pending.count = 0;
    gl.batch_count = 0;
    gl.textured_count = 0;
    // Set after all the objects exist, since gl.ready is what other code tests before it uses
    // them.
    gl.ready = true;
    gl_zone_pipeline_built();
    if (!gl.vram) gl.vram = gpu_vram();  // the table may be made current after the GPU reset
    // Marks all of VRAM as written by the CPU, with inclusive bounds, because the target was just
    // cleared and holds none of the picture.
    gl_note_cpu_upload_rect(0, 0, GL_VRAM_W - 1, GL_VRAM_H - 1);
    // The CPU copy is now the one to believe, so there is nothing to read back.
    gl.gl_newer = false;
    // True because the clear set alpha and stencil to 0 together.
    gl.stencil_in_step = true;
    gl.depth24 = false;
    gl.depth24_rect.present = false;
    gl_drawn_tiles_set_all();
    printf(
        "morvelant: GL GPU pipeline ready (internal scale %dx, mask-bit stencil, texture window, "
        "GPU copy/upload)\n",
        gl.scale);
    if (gl_settings.full_yaw || gl_settings.coverage_tint)
        printf("morvelant: geometry diagnostics: full X/Y yaw %s, exact-coverage tint %s (presentation mirror only)\n",
               gl_settings.full_yaw ? "enabled" : "disabled", gl_settings.coverage_tint ? "enabled" : "disabled");
    return 1;
}

// Also the clean-up path of a failed build, when gl.ready is still false; the first two calls are
// skipped then. The context that owns the objects has to be current.
extern "C" void gl_release_draw_pipeline(void) {
    if (gl.ready) gl_wide_targets_free();
    if (gl.ready) gl_game_pictures_release();
    gl_mirror_program_release();
    gl_sky_release();
    gl_sky_map_release();
    gl_deferred_lists_release();
    ddgi_gl_release();
    gl.ready = false;
    gl.batch_count = 0;
    gl.textured_count = 0;
    gl.pending.count = 0;
    gl.drawn.present = false;
    for (GLuint* p : {&gl.untextured.program, &gl.draw.program, &gl.copy.program, &gl.resolve, &gl.mask_discard}) {
        if (*p) gl_delete_program(*p);
        *p = 0;
    }
    auto textures = [](GLsizei n, const GLuint* t) { gl_delete_textures(n, t); };
    free_names(gl.scaled_tex, textures);
    free_names(gl.copy_tex, textures);
    free_names(gl.native_color_tex, textures);
    free_names(gl.native_vram_tex, textures);
    auto framebuffers = [](GLsizei n, const GLuint* f) { gl_delete_framebuffers(n, f); };
    // Texture storage can live on while an unbound framebuffer still has it attached, so the
    // memory goes back once these are deleted too.
    free_names(gl.scaled_fbo, framebuffers);
    free_names(gl.copy_fbo, framebuffers);
    free_names(gl.native_fbo, framebuffers);
    free_names(gl.scaled_rb, [](GLsizei n, const GLuint* r) { gl_delete_renderbuffers(n, r); });
    auto buffers = [](GLsizei n, const GLuint* b) { gl_delete_buffers(n, b); };
    free_names(gl.upload_pbo, buffers);
    free_names(gl.vbo_untextured, buffers);
    free_names(gl.vbo_copy, buffers);
    free_names(gl.vbo_textured, buffers);
    free_names(gl.index_buffer, buffers);
    auto arrays = [](GLsizei n, const GLuint* a) { gl_delete_vertex_arrays(n, a); };
    free_names(gl.vao_untextured, arrays);
    free_names(gl.vao_copy, arrays);
    free_names(gl.vao_textured, arrays);
    free_names(gl.vao_empty, arrays);
    // free accepts null, so this also holds when the allocation failed or never happened.
    free(gl.staging);
    gl.staging = nullptr;
}

// Turns 1 late in a successful build, and 0 in the release before the programs and targets are
// deleted.
extern "C" int gl_pipeline_ready(void) { return gl.ready; }
