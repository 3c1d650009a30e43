// The overlay layer: its capture after a taken frame and its composite by the presenter.
#include "renderer_gl/interp/interp_overlay.h"

#include <string.h>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/interp/interp_present.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/present/gl_present_internal.h"

InterpOverlay interp_overlay = [] {
    InterpOverlay o{};
    o.current = -1;
    return o;
}();

namespace {

// Poll bits of the host overlay.
constexpr uint32_t kWantsRender = 0x10, kLayer = 0x20, kOwnPresent = 0x08;

// Layers never made make no GL call: the thread may hold no context.
void delete_layers(InterpOverlay& o) {
    if (!o.texture[0] && !o.texture[1] && !o.framebuffer[0] && !o.framebuffer[1] && !o.fence[0] && !o.fence[1])
        return;
    for (int i = 0; i < 2; ++i) {
        if (o.fence[i] && !gl_names_forgotten()) glDeleteSync(o.fence[i]);
        o.fence[i] = nullptr;
    }
    gl_delete_framebuffers(2, o.framebuffer);
    gl_delete_textures(2, o.texture);
    memset(o.texture, 0, sizeof o.texture);
    memset(o.framebuffer, 0, sizeof o.framebuffer);
    o.width = o.height = 0;
}

bool make_layers(InterpOverlay& o, int width, int height) {
    delete_layers(o);
    for (int i = 0; i < 2; ++i) {
        o.texture[i] = gl_create_texture(GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE);
        if (!o.texture[i] || !gl_fbo_attach_color(&o.framebuffer[i], o.texture[i], 0)) {
            delete_layers(o);
            return false;
        }
    }
    o.width = width, o.height = height;
    return true;
}

}  // namespace

void interp_frame_prepare(int window_width, int window_height) {
    InterpOverlay& o = interp_overlay;
    const uint32_t bits = gl_host_ui_wanted();
    const bool wanted = window_width > 0 && window_height > 0 && !o.disabled &&
                        (bits & (kWantsRender | kLayer)) == (kWantsRender | kLayer) && !(bits & kOwnPresent);
    // Without the copy program no layer could be shown: this one is the last.
    if (!gl_presenter.copy) o.disabled = 1;
    if (!wanted && o.current < 0) return;
    const bool resized = window_width != o.width || window_height != o.height;
    {
        std::lock_guard<std::mutex> hold(interp_mutex);
        // The presenter's composites of the old layers come before they are redrawn.
        if (interp_presenter_gl.fence) gl_zone_wait_fence(0, interp_presenter_gl.fence);
        if (!wanted || resized) {
            ++interp_state.overlay_serial;
            o.current = -1;
        }
    }
    if (!wanted) return;
    if (resized && !make_layers(o, window_width, window_height)) {
        o.disabled = 1;
        return;
    }
    const int layer = o.next;
    glBindFramebuffer(GL_FRAMEBUFFER, o.framebuffer[layer]);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glViewport(0, 0, window_width, window_height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_draw_host_ui(window_width, window_height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (o.fence[layer]) glDeleteSync(o.fence[layer]);
    o.fence[layer] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    std::lock_guard<std::mutex> hold(interp_mutex);
    ++interp_state.overlay_serial;
    o.current = layer;
    // The crosshair's content key is not read yet: every layer is drawn anew.
    o.key = 0;
    o.next = 1 - layer;
}

void interp_overlay_composite(int window_width, int window_height) {
    const InterpOverlay& o = interp_overlay;
    const GLuint program = gl_presenter.copy;
    if (o.current < 0 || !program) return;
    if (o.fence[o.current]) gl_zone_wait_fence(1, o.fence[o.current]);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glViewport(0, 0, window_width, window_height);
    // The layer is premultiplied: what the overlay left clear shows the picture.
    gl_cap_set(GL_BLEND, 1);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The overlay drew the layer as into the window, its bottom row first.
    const float upright[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    gl_present_draw_texture(program, o.texture[o.current], upright, interp_presenter_gl.vao);
    glBindTexture(GL_TEXTURE_2D, 0);
    gl_cap_set(GL_BLEND, 0);
}

void interp_overlay_release(int release_gl) {
    InterpOverlay& o = interp_overlay;
    const int forgotten = gl_names_forgotten();
    if (!release_gl) gl_forget_names(1);
    delete_layers(o);
    if (!release_gl) gl_forget_names(forgotten);
    {
        std::lock_guard<std::mutex> hold(interp_mutex);
        o.current = -1;
        o.next = 0;
        o.key = 0;
    }
    o.disabled = 0;
}
