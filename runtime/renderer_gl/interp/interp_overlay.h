/* The overlay layer of frame interpolation: the host overlay (the aiming crosshair and
 * the like) captured on the game's context into one of two window-sized layers after
 * each frame the presenter takes, and composited by the presenter over every picture it
 * shows, so that the overlay keeps the game's rate while the pictures run faster. */
#ifndef MORVELANT_RENDERER_GL_INTERP_OVERLAY_H
#define MORVELANT_RENDERER_GL_INTERP_OVERLAY_H
#include <epoxy/gl.h>
#include <stdint.h>

struct InterpOverlay {
    GLuint texture[2], framebuffer[2];
    GLsync fence[2];
    int current;  // -1 while no layer is shown
    int next;     // the layer the next capture draws into
    int width, height;
    uint64_t key;  // the content key of the current layer, 0 when none
    int disabled;  // latched: no copy program or no layer target
};

/* Written by the game's side, read by the presenter, both under interp_mutex. */
extern InterpOverlay interp_overlay;

extern "C" void interp_frame_prepare(int window_width, int window_height);

/* On the presenter's context: the current layer over the window, premultiplied. */
void interp_overlay_composite(int window_width, int window_height);

/* At shutdown, on the game's context; with `release_gl` clear only forgotten. */
void interp_overlay_release(int release_gl);

#endif
