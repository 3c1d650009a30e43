/* The three history slots of frame interpolation: each holds a copy of a finished
 * picture (with depth when the geometry method needs it) that the presenter thread
 * keeps showing while the game draws the next frame into the same framebuffer. */
#ifndef MORVELANT_RENDERER_GL_INTERP_SLOTS_H
#define MORVELANT_RENDERER_GL_INTERP_SLOTS_H
#include <epoxy/gl.h>
#include <stdint.h>

struct InterpSlot {
    GLuint framebuffer, color, depth_stencil;
    GLuint glow_framebuffer, glow;
    int32_t glow_result[2];  // the glow texture and -2, or 0 and -1 without one
    int width, height, with_depth, filter_linear;
    uint64_t cycle;
    float camera[3];  // projection centre y less 120, projection distance, second value
    GLsync copy_fence, read_fence;
};

extern InterpSlot interp_slots[3];

/* Copies (x, y, width, height) of `source` (scaled pixels) into the slot; false on any
 * GL failure, the slot left usable for a later copy. */
int interp_slot_copy(int slot, GLuint source, int x, int y, int width, int height, int with_depth,
                     int with_stencil);
int interp_slot_ensure_target(int slot, int width, int height, int with_depth);
/* After a copy from wide target `scene_index` of native rows y .. y + height - 1: the
 * slot's band entry, once the other captures of that target that the band cuts through
 * are written back (false when one cannot be) and those inside it forgotten. */
int interp_slot_take_band(int slot, int scene_index, int y, int height);
/* Drops every slot; with `release_gl` clear the GL objects are only forgotten. */
void interp_slots_release(int release_gl);

#endif
