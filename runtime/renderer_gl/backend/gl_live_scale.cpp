// The internal scale changed while the game runs: every scaled target rebuilt at the
// new size with its picture carried over, swapped in at once, or the old scale kept.
#include <stdio.h>

#include <atomic>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// Replaces the scaled VRAM targets with a set at another integer scale while the mirror stays
// live. gl_set_live_scale finishes queued work at the old scale, allocates a complete new set,
// blits the colour across and only then puts the new names into gl. What depends on the scale
// follows: the shaders' shift uniforms and the mask stencil. If allocation fails, the old targets
// stay in use. The two atomics give readers the scale and a change count without touching gl.
std::atomic<int> scale_copy{1};
std::atomic<uint32_t> generation{0};

struct Targets {
    GLuint color = 0, copy = 0, rb = 0, fbo = 0, copy_fbo = 0;
};

// Takes a partly built set too, and zeroes the names afterwards so that a second call deletes
// nothing twice.
void free_targets(Targets& t) {
    const GLuint textures[2] = {t.color, t.copy}, framebuffers[2] = {t.fbo, t.copy_fbo};
    gl_delete_textures(2, textures);
    gl_delete_framebuffers(2, framebuffers);
    if (t.rb) gl_delete_renderbuffers(1, &t.rb);
    t = Targets{};
}

// On false, t may hold some of its objects, and the caller must pass it to free_targets.
bool allocate(Targets& t, int s) {
    if (gl_present_take_fault(GL_FAULT_SCALE_ALLOC)) return false;
    // Errors left by earlier calls go first, so that the check below speaks for these allocations.
    gl_drain_errors();
    const int w = GL_VRAM_W * s, h = GL_VRAM_H * s;
    t.color = gl_create_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
    t.copy = gl_create_texture(GL_RGBA8, w, h, GL_RGBA, GL_UNSIGNED_BYTE);
    glGenRenderbuffers(1, &t.rb);
    glBindRenderbuffer(GL_RENDERBUFFER, t.rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return t.color && t.copy && gl_check_error_context_lost() && gl_fbo_attach_color(&t.fbo, t.color, t.rb) &&
           gl_fbo_attach_color(&t.copy_fbo, t.copy, 0);
}

void set_shift(GLuint program, GLint location, float shift) {
    // glUniform1f writes to the program in use, so each program has to be made current first.
    glUseProgram(program);
    glUniform1f(location, shift);
}

}  // namespace

// Nearest-filtered blits keep every native pixel border exact between integer scales.
void gl_rescale_color_target(GLuint from, GLuint to, int native_width, int a, int b) {
    gl_cap_set(GL_DEPTH_TEST, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    glBlitFramebuffer(0, 0, native_width * a, GL_VRAM_H * a, 0, 0, native_width * b, GL_VRAM_H * b,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

extern "C" {

int gl_renderer_max_scale(void) {
    if (!gl.ready && !gl_presenter.context) return 8;
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // One target serves as texture, renderbuffer attachment and viewport, so the smallest limit
    // decides. A limit of five and a half VRAM widths gives 5.
    int limit = texture;
    for (GLint v : {renderbuffer, viewport[0]})
        if (v < limit) limit = v;
    const int most = limit / GL_VRAM_W;
    return most < 1 ? 1 : (most > 8 ? 8 : most);
}

// Returns 1 when nothing needs changing, 0 when the scale is out of range or cannot be allocated.
int gl_set_live_scale(int s) {
    if (!gl.ready || s == gl.scale) return 1;
    if (s < 1 || s > gl_renderer_max_scale()) return 0;
    // Both run while gl still names the old targets, so waiting work lands in the picture that is
    // carried over.
    gl_flush_batches();
    gl_upload_pending_rects();
    const int old = gl.scale;
    Targets fresh;
    if (!allocate(fresh, s)) {
        free_targets(fresh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        fprintf(stderr, "morvelant: live internal-scale allocation failed; keeping %dx\n", old);
        return 0;
    }
    // The scissor test clips blits as well as draws.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    gl_cap_set(GL_BLEND, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_rescale_color_target(gl.scaled_fbo, fresh.fbo, GL_VRAM_W, old, s);
    // The wide targets are made afresh at the new scale by the next frame's drawing.
    gl_wide_targets_free();
    // The initialisers follow the field order of Targets.
    Targets stale{gl.scaled_tex, gl.copy_tex, gl.scaled_rb, gl.scaled_fbo, gl.copy_fbo};
    gl.scaled_tex = fresh.color;
    gl.copy_tex = fresh.copy;
    gl.scaled_rb = fresh.rb;
    gl.scaled_fbo = fresh.fbo;
    gl.copy_fbo = fresh.copy_fbo;
    // Must come before the stencil rebuild, which takes its size from gl.scale.
    gl.scale = gl.scale_requested = s;
    scale_copy.store(s);
    generation.fetch_add(1);
    // Scale 1 gives 0.484375, scale 4 gives 0.109375 and scale 8 gives 0.046875.
    const float shift = 0.5f / (float)s - 1.0f / 64.0f;
    set_shift(gl.untextured.program, gl.untextured.shift, shift);
    set_shift(gl.draw.program, gl.draw.shift, shift);
    set_shift(gl.copy.program, gl.copy.shift, shift);
    glUseProgram(0);
    // Only colour was blitted, so the new stencil has no defined content until it is derived from
    // the alpha bits.
    gl.stencil_in_step = gl_rebuild_mask_stencil();
    free_targets(stale);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_renderer_invalidate_history();
    printf("morvelant: live internal scale = %dx\n", s);
    return 1;
}

int gl_live_scale_copy(void) { return scale_copy.load(); }
uint32_t gl_live_scale_generation(void) { return generation.load(); }

}  // extern "C"
