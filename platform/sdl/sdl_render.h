/* SDL's 2D renderer on a window: logical presentation with letterboxing, streaming
 * ARGB8888 textures, drawing, presenting and reading the output back. */
#ifndef VT_PLATFORM_SDL_RENDER_H
#define VT_PLATFORM_SDL_RENDER_H
#include <stddef.h>
#include <stdint.h>
#include "platform/sdl/sdl_video.h"
#ifdef __cplusplus
extern "C" {
#endif

typedef struct platform_sdl_rect { int x, y, w, h; } platform_sdl_rect;
typedef struct platform_sdl_frect { float x, y, w, h; } platform_sdl_frect;

typedef struct platform_sdl_renderer platform_sdl_renderer;
typedef struct platform_sdl_texture platform_sdl_texture;

/* Null on failure, with SDL's reason. */
platform_sdl_renderer* platform_sdl_renderer_create(platform_sdl_window* window, int vsync, char* error,
                                                    size_t error_size);
/* A software renderer drawing into a width x height ARGB8888 surface of its own (no
 * window, no video subsystem); null on failure, with SDL's reason. */
platform_sdl_renderer* platform_sdl_renderer_create_surface(int width, int height, char* error, size_t error_size);
void platform_sdl_renderer_destroy(platform_sdl_renderer* renderer);
/* The driver's name ("opengl", "software", ...). */
const char* platform_sdl_renderer_name(platform_sdl_renderer* renderer);
/* 1 when the driver took it. */
int platform_sdl_renderer_set_vsync(platform_sdl_renderer* renderer, int on);
int platform_sdl_renderer_vsync(platform_sdl_renderer* renderer);
/* Letterboxed logical size; 0 x 0 turns it off. 1 on success. */
int platform_sdl_renderer_set_logical_size(platform_sdl_renderer* renderer, int width, int height);
void platform_sdl_renderer_logical_size(platform_sdl_renderer* renderer, int* width, int* height);
/* The output in pixels. 1 when read. */
int platform_sdl_renderer_output_size(platform_sdl_renderer* renderer, int* width, int* height);
int platform_sdl_renderer_clear(platform_sdl_renderer* renderer, uint8_t r, uint8_t g, uint8_t b);
/* Null source: the whole texture. 1 on success. */
int platform_sdl_renderer_copy(platform_sdl_renderer* renderer, platform_sdl_texture* texture,
                               const platform_sdl_rect* source, const platform_sdl_frect* destination);
void platform_sdl_renderer_present(platform_sdl_renderer* renderer);
/* Output pixels of the rectangle (null: all) as 0xAARRGGBB rows of pitch bytes. 1 when read. */
int platform_sdl_renderer_read_pixels(platform_sdl_renderer* renderer, const platform_sdl_rect* rect,
                                      uint32_t* pixels, int pitch);

/* A streaming ARGB8888 texture; null on failure, with SDL's reason. */
platform_sdl_texture* platform_sdl_texture_create(platform_sdl_renderer* renderer, int width, int height,
                                                  char* error, size_t error_size);
void platform_sdl_texture_destroy(platform_sdl_texture* texture);
/* Rows of pitch bytes into the rectangle; 1 on success. */
int platform_sdl_texture_update(platform_sdl_texture* texture, const platform_sdl_rect* rect,
                                const uint32_t* pixels, int pitch);
/* Linear (1) or nearest (0) filtering; 1 on success. */
int platform_sdl_texture_set_linear(platform_sdl_texture* texture, int linear);
/* Alpha blending (1) or none (0); 1 on success. */
int platform_sdl_texture_set_blend(platform_sdl_texture* texture, int blend);
void platform_sdl_texture_size(platform_sdl_texture* texture, int* width, int* height);

#ifdef __cplusplus
}
#endif
#endif
