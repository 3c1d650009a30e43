/* The software presentation path: host pixels shown through SDL's 2D renderer, one
 * streaming texture letterboxed to a logical size. The staging buffer also serves the
 * OpenGL path when the host composes a picture. */
#ifndef MORVELANT_HOST_SW_PRESENT_H
#define MORVELANT_HOST_SW_PRESENT_H
#include <cstddef>
#include <cstdint>

#include "host/frame/gl_presenter.h"

struct platform_sdl_renderer;

/* Grows the staging buffer to at least count pixels; false (the old buffer kept) when
 * that fails. */
bool sw_present_reserve_pixels(size_t count);
/* 0 when the texture is at least that large, else grows it; -1 on failure. */
int sw_present_ensure_texture(int width, int height);
/* Renderer, texture and staging buffer on demand; 0 ready, -1 failure. */
int sw_present_init();
/* Letterboxed logical size (both positive) or none; 0 on success, -1 on failure. */
int host_set_logical_size(platform_sdl_renderer* renderer, int width, int height);
bool sw_present_apply_logical_size();
bool sw_present_blit(const host_rect& source, const host_rect& destination, const host_rect* fill);

/* What one software present shows. */
struct sw_picture {
    const uint32_t* pixels;  // w x h, rows of w
    int width, height;
    int visible_height;      // the display's visible lines (1..239 letterboxes)
    bool direct_or_24bit;    // drawn 4:3 and centred
    bool hd;                 // an HD picture: linear filtering
    bool depth24;
    const host_rect* fill;   // movie-fill rectangle or null
};
/* Uploads and shows the picture; false when the frame could not be shown. */
bool sw_present_picture(const sw_picture& picture);
/* Clears to black and shows it (blank displays). */
bool sw_present_black();
/* Redraws the last picture during modal loops. */
void host_redraw_paused_frame();
/* Nothing to redraw until the next present. */
void sw_present_forget_last();
/* Every present of the SDL path: a pending screenshot first, the timing stamps around
 * the present, the swap cadence and the present count. */
void host_sdl_present(platform_sdl_renderer* renderer);
/* The destination of a picture in the logical area (scale s, logical width lw). */
host_rect sw_present_destination(int s, int logical_width, int visible_height, bool centred_4x3);

#endif
