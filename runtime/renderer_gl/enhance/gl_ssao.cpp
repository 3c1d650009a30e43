// Ambient occlusion: the effective mode from its switches, the pass's targets, the
// occlusion term and the shaded composition of a wide target into the window.
#include "renderer_gl/enhance/gl_ssao.h"

#include <stdio.h>
#include <stdlib.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/enhance/gl_depth_copy.h"
#include "renderer_gl/ddgi_gl/ddgi_lamp.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_shaders.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_wide.h"
#include "renderer_gl/enhance/gl_zones.h"

// Composes rows of a wide target into a box of the window, with an occlusion term taken from the
// target's depth. gl_update_ssao_mode or the environment settles gl_ssao.mode. gl_ssao_present
// describes the source as a PassInput, and run_pass takes it through target preparation, an
// optional depth copy, the occlusion draw, the lamp pass and the composition, which ddgi_composite
// does or else the shade program. Both programs have to be built first. A false result means the
// pass composed nothing, so the caller still has to.
GlSsaoSwitches gl_ssao;

namespace {

// Two instances: the presenter's and the interpolation thread's.
struct PassTargets {
    // Filled when the source has no depth texture of its own to sample.
    GlDepthCopyTarget copy;
    GLuint ao_fbo = 0, ao_tex = 0;
    // The size ao_tex was made with, which make_occlusion compares to decide whether it can be
    // kept.
    int ao_w = 0, ao_h = 0;
};
PassTargets instances[2];
GLuint ao_program = 0, shade_program = 0;
// One-shot: the next gl_ssao_prepare_targets with a valid instance fails and clears it.
bool fault = false;

// The final assignment zeroes names and sizes together, so a later preparation makes everything
// anew instead of matching a stale size.
void release_targets(PassTargets& t) {
    gl_depth_copy_target_free(&t.copy);
    if (t.ao_fbo) gl_delete_framebuffers(1, &t.ao_fbo);
    if (t.ao_tex) gl_delete_textures(1, &t.ao_tex);
    t = PassTargets{};
}

// Keeps the target while the size is unchanged. On a resize ao_fbo is zeroed before the texture is
// made, so when the texture fails the next call does not mistake the recorded size for a usable
// target and tries again.
bool make_occlusion(PassTargets& t, int w, int h) {
    if (t.ao_fbo && t.ao_w == w && t.ao_h == h) return true;
    if (t.ao_fbo) gl_delete_framebuffers(1, &t.ao_fbo);
    if (t.ao_tex) gl_delete_textures(1, &t.ao_tex);
    t.ao_fbo = 0;
    t.ao_tex = gl_create_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
    t.ao_w = w, t.ao_h = h;
    return t.ao_tex && gl_fbo_attach_color(&t.ao_fbo, t.ao_tex, 0);
}

void uniform4(GLuint program, const char* name, float a, float b, float c, float d) {
    glUniform4f(glGetUniformLocation(program, name), a, b, c, d);
}

struct PassInput {
    int instance;
    // A depth of 0 asks run_pass to copy the depth out of source_fbo.
    GLuint source_fbo, depth, colour;
    int width, height;  // the target's pixels
    // Left, top, right, bottom as fractions of the texture.
    float rect[4];      // texture rectangle
    int scale, linear;
    GlBox box;
    float centre_y, focal_x, focal_y;
};

// The pass can run without the term: mode 1 is also set for lamps or shadows alone.
bool computes_term() {
    return gl_settings.ssao_view > 0 || (gl_settings.ssao && gl_settings.ssao_strength > 0.0f);
}

bool run_pass(const PassInput& in) {
    // These tests come before any GL call, so a refusal here leaves the GL state as it was.
    if (gl_ssao.mode == 0 || !gl.geometry_correction || !ao_program || !shade_program || in.width <= 0 ||
        in.height <= 0 || in.box.width <= 0 || in.box.height <= 0)
        return false;
    const bool term = computes_term();
    // Without the term the composition is told mode 0, although gl_ssao.mode itself is nonzero.
    const int mode = term ? (int)gl_ssao.mode : 0;
    const bool need_copy = in.depth == 0;
    // A width of 0 stands for no occlusion target, so none is made when the term is not computed.
    if (!gl_ssao_prepare_targets(in.instance, in.width, in.height, term ? in.box.width : 0, in.box.height,
                                 need_copy)) {
        printf("morvelant: GL ambient occlusion has no targets, switched off\n");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The two settings are cleared along with the mode, because gl_update_ssao_mode derives
        // the mode from them and would otherwise ask for occlusion again.
        gl_settings.ssao_view = 0;
        gl_settings.ssao = 0;
        gl_ssao.mode = 0;
        return false;
    }
    PassTargets& t = instances[in.instance];
    // Each of these could drop or alter fragments of the full-screen draws below, and the game's
    // drawing may have left them on.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    gl_cap_set(GL_DEPTH_TEST, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    GLuint depth = in.depth;
    if (need_copy) {
        // The rows shown and 32 native rows around them.
        gl_zone_begin(0, 7);
        // For 240 rows from row 40, rect holds row centres 40.5 and 279.5, which give 40 - 32 = 8
        // and 279 + 33 = 312. At scale 4 the copy runs from 32 to 1248, clamped to the target.
        int top = (int)(in.rect[1] * GL_VRAM_H) - 32, bottom = (int)(in.rect[3] * GL_VRAM_H) + 33;
        top = top < 0 ? 0 : top * in.scale;
        bottom = bottom * in.scale > in.height ? in.height : bottom * in.scale;
        gl_depth_copy_rows(in.source_fbo, &t.copy, top, bottom);
        depth = t.copy.depth;
        gl_zone_end(0);
    }
    // A view centre on row 120 adds no shift below; at scale 4 a centre on row 128 moves it by 32
    // texels.
    const float* r = in.rect;
    // Focal lengths and the rectangle's centre in texels, the view's centre row shifting it.
    const float proj[4] = {(float)in.scale * in.focal_x, (float)in.scale * in.focal_y,
                           (r[0] + r[2]) * 0.5f * (float)in.width,
                           (r[1] + r[3]) * 0.5f * (float)in.height + (float)in.scale * (in.centre_y - 120.0f)};
    if (term) {
        gl_zone_begin(0, 8);
        glBindFramebuffer(GL_FRAMEBUFFER, t.ao_fbo);
        glViewport(0, 0, in.box.width, in.box.height);
        glUseProgram(ao_program);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, in.colour);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, depth);
        glUniform1i(glGetUniformLocation(ao_program, "u_depth"), 0);
        glUniform1i(glGetUniformLocation(ao_program, "u_tex"), 1);
        uniform4(ao_program, "u_uv_rect", r[0], r[1], r[2], r[3]);
        uniform4(ao_program, "u_span", 1.0f / (float)in.width, 1.0f / (float)in.height, (float)mode, 0.0f);
        glUniform4fv(glGetUniformLocation(ao_program, "u_proj"), 1, proj);
        const float strength = gl_settings.ssao || gl_settings.ssao_view > 0 ? gl_settings.ssao_strength : 0.0f;
        uniform4(ao_program, "u_ao", gl_settings.ssao_radius, strength, 24.0f * (float)in.scale, (float)in.scale);
        uniform4(ao_program, "u_fade", gl_ssao.fade_near, gl_ssao.fade_far, gl_ssao.tilt, 0.0f);
        glBindVertexArray(gl_presenter.vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        gl_zone_end(0);
    }
    gl_zone_begin(0, 10);
    // Runs with or without the term, and before ddgi_composite, on the same depth and projection.
    ddgi_lamp_pass(in.instance, in.colour, depth, proj, r, in.width, in.height);
    gl_zone_end(0);
    gl_zone_begin(0, 11);
    // The rectangle runs from the centre of the first row to that of the last, so 240 rows at
    // scale 4 give 239 * 4 + 1 = 957.
    const int source_h = (int)((r[3] - r[1]) * (float)in.height + 1.0f);
    const int factor = gl_aa_prepare_target(0, source_h, 1, in.box.x, in.box.y, in.box.width, in.box.height);
    // True means the picture is already composed, so the shade program is skipped and the resolve
    // is all that remains.
    if (ddgi_composite(in.instance, in.colour, depth, term ? t.ao_tex : 0, proj, r, in.width, in.height, in.box.x,
                       in.box.y, mode, factor, in.linear)) {
        gl_aa_resolve(0, factor, 1, in.box.x, in.box.y, in.box.width, in.box.height);
        gl_zone_end(0);
        return true;
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, term ? t.ao_tex : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, in.colour);
    const GLint f = in.linear ? GL_LINEAR : GL_NEAREST;
    // The filter is state of the colour texture itself and stays on it after this pass.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glUseProgram(shade_program);
    glUniform1i(glGetUniformLocation(shade_program, "u_tex"), 0);
    glUniform1i(glGetUniformLocation(shade_program, "u_shade"), 1);
    uniform4(shade_program, "u_uv_rect", r[0], r[1], r[2], r[3]);
    // With a nonzero factor the origin is 0, 0 instead of the box's corner; gl_aa_resolve gets the
    // box afterwards.
    uniform4(shade_program, "u_span", factor ? 0.0f : (float)in.box.x, factor ? 0.0f : (float)in.box.y, (float)mode,
             (float)factor);
    glBindVertexArray(gl_presenter.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    gl_aa_resolve(0, factor, 1, in.box.x, in.box.y, in.box.width, in.box.height);
    gl_zone_end(0);
    return true;
}

// A float of an environment switch, when it is set and a number.
bool env_float(const char* name, float* out) {
    const char* v = getenv(name);
    if (!v || !*v) return false;
    char* end = nullptr;
    const float f = strtof(v, &end);
    // Text with no leading number fails here and leaves *out alone; "0.5x" still reads as 0.5.
    if (end == v) return false;
    *out = f;
    return true;
}

}  // namespace

// The UV view and an ssao_view of -1 force mode 0, even with lamps or shadows on. Views 1 to 4
// become modes 2 to 5, so view 3 gives mode 4, the normals. Any other view falls through to the
// plain switches.
void gl_update_ssao_mode(void) {
    const GlSettings& s = gl_settings;
    const uint32_t was = gl_ssao.mode;
    uint32_t mode = 0;
    if (s.uv_view)
        mode = 0;
    else if (s.ssao_view == -1)
        mode = 0;
    else if (s.ssao_view >= 1 && s.ssao_view <= 4)
        mode = (uint32_t)s.ssao_view + 1;
    else
        mode = s.ssao || s.ddgi_lamps || s.ddgi_shadows ? 1 : 0;
    gl_ssao.mode = mode;
    // Leaving mode 0 sets every bit of both band words; a change between two nonzero modes leaves
    // them as they are.
    if (was == 0 && mode != 0) gl_settings.depth_bands[0] = gl_settings.depth_bands[1] = ~0ull;
}

uint32_t gl_ssao_mode(void) { return gl_ssao.mode; }

void gl_ssao_read_environment(void) {
    if (const char* v = getenv("PSX_GL_SSAO"); v && *v) {
        // atoi gives 0 for text that is no number, so such a value switches the pass off just as
        // "0" does. Numbers outside 0 to 5 change nothing.
        const int n = atoi(v);
        if (n == 0) {
            gl_settings.ssao = 0;
            gl_settings.ssao_view = -1;
        } else if (n == 1) {
            gl_settings.ssao = 1;
        } else if (n >= 2 && n <= 5) {
            // The inverse of the mapping in gl_update_ssao_mode: 4 stores view 3, which yields
            // mode 4 again.
            gl_settings.ssao_view = n - 1;
        }
        if (n >= 0 && n <= 5) gl_ssao.mode = (uint32_t)n;
    }
    float f = 0.0f;
    // strtof accepts "nan", but a NaN fails these comparisons and the setting keeps its value.
    if (env_float("PSX_GL_SSAO_RADIUS", &f) && f > 0.0f) gl_settings.ssao_radius = f;
    if (env_float("PSX_GL_SSAO_STRENGTH", &f) && f > 0.0f) gl_settings.ssao_strength = f;
    if (env_float("PSX_GL_SSAO_TILT", &f) && f >= 0.0f && f < 0.95f) gl_ssao.tilt = f;
}

// Both links are attempted even if the first fails; run_pass refuses to draw until both names are
// nonzero.
bool gl_ssao_build_programs(GLuint vertex) {
    ao_program = gl_link_program(vertex, gl_shader_ssao_frag, 0);
    shade_program = gl_present_link_sampling(vertex, gl_shader_shade_frag);
    return ao_program && shade_program;
}

bool gl_ssao_programs_ready(void) { return ao_program && shade_program; }

// Needs the GL context that owns the objects. Zeroed program names make run_pass return false
// until the programs are built again.
void gl_ssao_release(void) {
    for (PassTargets& t : instances) release_targets(t);
    if (ao_program) gl_delete_program(ao_program);
    if (shade_program) gl_delete_program(shade_program);
    ao_program = shade_program = 0;
}

void gl_ssao_inject_target_fault(void) { fault = true; }

bool gl_ssao_prepare_targets(int instance, int depth_w, int depth_h, int ao_w, int ao_h, bool need_copy) {
    // Tested before the fault, so a bad instance does not use up an injected failure.
    if (instance < 0 || instance > 1) return false;
    if (fault) {
        fault = false;
        return false;
    }
    PassTargets& t = instances[instance];
    if (need_copy && !gl_depth_copy_target_prepare(&t.copy, depth_w, depth_h)) return false;
    if (ao_w > 0 && ao_h > 0 && !make_occlusion(t, ao_w, ao_h)) return false;
    return true;
}

bool gl_ssao_present(GLuint framebuffer, GLuint colour, int first, int count, int linear, GlBox box) {
    const int slot = gl_wide_slot_of(framebuffer);
    if (slot < 0 || gl_ssao.mode == 0) return false;
    // No interpolation thread shares the wide targets yet, so no lock is taken.
    const float w = (float)gl.wide_width;
    const GlViewTilt& view = gl_prim_meta_view();
    PassInput in{};
    in.instance = 0;
    in.source_fbo = framebuffer;
    // A 0 here leads run_pass to copy the depth instead.
    in.depth = gl_wide_depth_texture(slot);
    in.colour = colour;
    in.width = gl.wide_width * gl.scale;
    in.height = GL_VRAM_H * gl.scale;
    // Half a native pixel is taken off each side, so linear sampling does not reach past the shown
    // rows and columns. A width of 400 gives 0.5 / 400 to 399.5 / 400.
    in.rect[0] = 0.5f / w;
    in.rect[1] = ((float)first + 0.5f) / (float)GL_VRAM_H;
    in.rect[2] = (w - 0.5f) / w;
    in.rect[3] = ((float)(first + count) - 0.5f) / (float)GL_VRAM_H;
    in.scale = gl.scale;
    in.linear = linear;
    in.box = box;
    in.centre_y = (float)view.centre_y;
    in.focal_x = (float)view.focal_x;
    in.focal_y = (float)view.focal_y;
    if (!run_pass(in)) return false;
    // Marked after a successful pass, so rows that were not composed here add no bands.
    gl_wide_mark_depth_bands(slot, first, count);
    return true;
}
