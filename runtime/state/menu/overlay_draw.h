/* The SDL 2D present path's overlays: the rewind strip sliding up with its fade and the
 * save-state menu over the whole output. */
#ifndef MORVELANT_STATE_OVERLAY_DRAW_H
#define MORVELANT_STATE_OVERLAY_DRAW_H
#include "platform/sdl/sdl_render.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Returns how many images were drawn. */
int rewind_overlay_draw(platform_sdl_renderer* renderer);
/* Frees the textures (before the renderer goes). */
void rewind_overlay_draw_release(void);

#ifdef __cplusplus
}
#endif
#endif
