// The anti-aliasing targets: the presenter draws into one when it averages a taller
// source down or smooths edges, and resolves it into the window.
#include <stdio.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/present/gl_present_internal.h"

namespace {

struct AaTarget {
    GLuint fbo = 0, tex = 0;
    int width = 0, height = 0;
};
AaTarget targets[2];
// Besides the setters, a failed target creation in gl_aa_prepare_target clears both.
bool averaging = false, smoothing = false;

void release(AaTarget& t) {
    if (t.fbo) gl_delete_framebuffers(1, &t.fbo);
    if (t.tex) gl_delete_textures(1, &t.tex);
    // Zeroed names and sizes make a second release harmless and let gl_aa_size report 0 by 0.
    t = AaTarget{};
}

void bind_window(int x, int y, int w, int h) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(x, y, w, h);
}

}  // namespace

void gl_aa_free_all(void) {
    for (AaTarget& t : targets) release(t);
}

extern "C" {

void gl_renderer_set_downscale_averaging(int on) {
    if (gl_render_sync("gl_renderer_set_downscale_averaging")) averaging = on != 0;
}
void gl_renderer_set_edge_smoothing(int on) {
    if (gl_render_sync("gl_renderer_set_edge_smoothing")) smoothing = on != 0;
}

void gl_aa_size(int slot, int* width, int* height) {
    *width = slot >= 0 && slot < 2 ? targets[slot].width : 0;
    *height = slot >= 0 && slot < 2 ? targets[slot].height : 0;
}

// Binds whatever the present should draw into and returns the factor to hand on to gl_aa_resolve:
// 0 for the window itself, 1 for a target of the box's size, 2 for one twice as wide and high.
int gl_aa_prepare_target(int slot, int source_height, int allowed, int x, int y, int w, int h) {
    if (slot < 0 || slot > 1) return 0;
    // A source of 1440 rows shown in 1080 gives 2 while averaging is on; one of 720 rows gives 1.
    const int factor = averaging && h < source_height ? 2 : 1;
    const bool used = gl_presenter.aa && w > 0 && h > 0 && (factor == 2 || (smoothing && allowed));
    AaTarget& t = targets[slot];
    // A target is dropped as soon as it is unused or its size differs, so a resized window gets a
    // new one below.
    if (t.fbo && (!used || t.width != w * factor || t.height != h * factor)) release(t);
    if (!used) {
        bind_window(x, y, w, h);
        return 0;
    }
    if (!t.fbo) {
        glActiveTexture(GL_TEXTURE0);
        t.tex = gl_create_texture(GL_RGBA8, w * factor, h * factor, GL_RGBA, GL_UNSIGNED_BYTE);
        if (t.tex) {
            glBindTexture(GL_TEXTURE_2D, t.tex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        if (!t.tex || !gl_fbo_attach_color(&t.fbo, t.tex, 0)) {
            printf("morvelant: GL anti-aliasing has no target, switched off\n");
            release(t);
            // Clearing both switches keeps later presents from retrying the allocation; a setter
            // has to turn one on again.
            averaging = smoothing = false;
            bind_window(x, y, w, h);
            return 0;
        }
        t.width = w * factor;
        t.height = h * factor;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, t.width, t.height);
    return factor;
}

void gl_aa_resolve(int slot, int factor, int allowed, int x, int y, int w, int h) {
    // Factor 0 means the picture already went into the window, so there is nothing to resolve.
    if (factor == 0 || slot < 0 || slot > 1 || !targets[slot].fbo) return;
    bind_window(x, y, w, h);
    const GLuint program = gl_presenter.aa;
    glUseProgram(program);
    // The third component is the smoothing switch: a target made for averaging alone is resolved
    // with it at 0.
    glUniform4f(glGetUniformLocation(program, "u_px"), 1.0f / (float)w, 1.0f / (float)h,
                smoothing && allowed ? 1.0f : 0.0f, 0.0f);
    // The v range runs backwards compared with the source draw in gl_present_compose. That draw
    // has already turned the picture the window's way up, so this one must keep its orientation.
    const float uv[4] = {0, 1, 1, 0};
    gl_present_draw_texture(program, targets[slot].tex, uv);
}

}  // extern "C"
