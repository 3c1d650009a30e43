// The history slots' targets and the copy into them.
#include "renderer_gl/interp/interp_slots.h"

#include <string.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/enhance/gl_depth_copy.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/interp/interp_frame.h"
#include "renderer_gl/present/gl_capture_bands.h"

// Keeps the framebuffers and textures of the history slots and blits finished pictures into them.
// A copy first settles the slot's fences, then makes the target fit the size, then blits. Taking a
// band comes after a successful copy, because it registers the slot's framebuffer as the holder of
// those rows. Release drops the band entries first, then the fences and targets of each slot.
InterpSlot interp_slots[3];

namespace {

void delete_fence(GLsync* fence) {
    // Once the names are forgotten, only the pointer is cleared and no GL call is made.
    if (*fence && !gl_names_forgotten()) glDeleteSync(*fence);
    *fence = nullptr;
}

// A slot never used makes no GL call: the thread may hold no context.
void delete_targets(InterpSlot& s) {
    if (!s.framebuffer && !s.glow_framebuffer && !s.color && !s.depth_stencil && !s.glow) return;
    gl_delete_framebuffers(1, &s.framebuffer);
    gl_delete_framebuffers(1, &s.glow_framebuffer);
    const GLuint textures[3] = {s.color, s.depth_stencil, s.glow};
    gl_delete_textures(3, textures);
    s.framebuffer = s.glow_framebuffer = s.color = s.depth_stencil = s.glow = 0;
    s.width = s.height = 0;
}

}  // namespace

int interp_slot_ensure_target(int slot, int width, int height, int with_depth) {
    InterpSlot& s = interp_slots[slot];
    // A slot with depth also serves a request without it, but a colour-only slot is rebuilt when
    // depth is wanted. Any change of size rebuilds too.
    if (s.framebuffer && s.width == width && s.height == height && (s.depth_stencil || !with_depth)) return 1;
    delete_targets(s);
    s.color = gl_create_texture(GL_RGBA8, width, height, GL_RGBA, GL_UNSIGNED_BYTE);
    if (with_depth) s.depth_stencil = gl_create_depth_stencil_texture(width, height);
    // The tests run left to right, so nothing is attached unless the textures it needs exist. On
    // failure the partial set is deleted and the slot returns to size 0, from which the next call
    // starts over.
    const bool made = s.color && (!with_depth || s.depth_stencil) &&
                      (with_depth ? gl_fbo_attach_color_depth(&s.framebuffer, s.color, s.depth_stencil)
                                  : gl_fbo_attach_color(&s.framebuffer, s.color, 0));
    if (!made) {
        delete_targets(s);
        return 0;
    }
    s.width = width, s.height = height;
    return 1;
}

int interp_slot_copy(int slot, GLuint source, int x, int y, int width, int height, int with_depth,
                     int with_stencil) {
    InterpSlot& s = interp_slots[slot];
    // The presenter may still be reading the slot on its own context.
    if (s.read_fence) gl_zone_wait_fence(0, s.read_fence);
    delete_fence(&s.read_fence);
    delete_fence(&s.copy_fence);
    if (!gl_drain_errors()) return 0;
    if (!interp_slot_ensure_target(slot, width, height, with_depth)) return 0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.framebuffer);
    // A scissor rectangle left enabled would clip the blit's destination.
    gl_cap_set(GL_SCISSOR_TEST, 0);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (with_depth) mask |= GL_DEPTH_BUFFER_BIT;
    if (with_stencil) mask |= GL_STENCIL_BUFFER_BIT;
    // Both rectangles have the same size, so nothing is scaled. GL accepts depth and stencil blits
    // with GL_NEAREST only.
    glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, mask, GL_NEAREST);
    const int ok = gl_check_error_context_lost();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Says whether this picture came with depth; the slot's depth texture alone does not, since it
    // may remain from an earlier copy.
    if (ok) s.with_depth = with_depth;
    return ok;
}

int interp_slot_take_band(int slot, int scene_index, int y, int height) {
    const GLuint target = gl_wide_framebuffer(scene_index);
    if (!target) return 1;
    // Native rows become scaled rows: with scale 2, y 16 and height 224 give top 32 and 448 rows.
    // A scale of 0 or less counts as 1.
    const int scale = gl.scale > 0 ? gl.scale : 1, top = y * scale, rows = height * scale;
    // Older captures' rows outside the new band would be lost with them.
    if (!gl_capture_bands_write_back(target, top, rows, 1)) return 0;
    gl_capture_bands_supersede(target, top, rows);
    gl_capture_band_hold(slot, interp_slots[slot].framebuffer, target, top, gl.wide_width * scale, rows, y, height);
    return 1;
}

void interp_slots_release(int release_gl) {
    gl_capture_bands_forget(0);
    const int forgotten = gl_names_forgotten();
    // The forgotten state holds for the deletions below only; the earlier state is put back after
    // the loop.
    if (!release_gl) gl_forget_names(1);
    for (InterpSlot& s : interp_slots) {
        delete_fence(&s.copy_fence);
        delete_fence(&s.read_fence);
        delete_targets(s);
    }
    if (!release_gl) gl_forget_names(forgotten);
    memset(interp_slots, 0, sizeof interp_slots);
}
