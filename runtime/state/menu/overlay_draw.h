/* The overlays over the shown picture: the rewind strip sliding up with its fade and the
 * save-state menu over the whole output, laid out for any presenter and drawn on the
 * SDL 2D present path. */
#ifndef MORVELANT_STATE_OVERLAY_DRAW_H
#define MORVELANT_STATE_OVERLAY_DRAW_H
#include <stdint.h>

#include "platform/sdl/sdl_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One overlay picture (32-bit pixels, alpha in the top byte) and where it goes on an
 * output (top-left origin; the strip may reach below it). */
enum { OVERLAY_REWIND_STRIP = 0, OVERLAY_SAVESTATE_MENU = 1 };
typedef struct overlay_layer {
    int kind;
    const uint32_t* pixels;
    int width, height;
    float x, y, w, h;
} overlay_layer;
/* The overlays over an output of width x height, bottom first: the rewind strip sliding
 * up with its fade, then the save-state menu over the whole output. Returns how many
 * (at most 2); `out` may be null to count them. */
int overlay_layers(int width, int height, overlay_layer* out);

/* Returns how many images were drawn. */
int rewind_overlay_draw(platform_sdl_renderer* renderer);
/* Frees the textures (before the renderer goes). */
void rewind_overlay_draw_release(void);

#ifdef __cplusplus
}
#endif
#endif
