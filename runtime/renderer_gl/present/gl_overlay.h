/* The host's overlay pictures over a present (the save-state menu, the rewind strip). */
#ifndef MORVELANT_RENDERER_GL_OVERLAY_H
#define MORVELANT_RENDERER_GL_OVERLAY_H
#include "renderer_gl/present/gl_present.h"

/* Blends the images, bottom first, over the window's back buffer. */
void gl_overlay_draw(const GlOverlayImage* images, int count, int window_width, int window_height);
/* Frees the layers' textures (the context is going). */
void gl_overlay_release();

#endif
