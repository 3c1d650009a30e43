/* The GPU's sky services for the game layer's sky hooks: the strip table of each frame
 * with the sprites filed under their packet keys, the strip's scroll and projected edges
 * (held by the sky-sprite recorder's depth and side bounds), widened screen x, the quad
 * centres noted at the game's draw sites, and the forwarders to the renderer's sky slots. */
#ifndef MORVELANT_GPU_SKY_H
#define MORVELANT_GPU_SKY_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#ifdef __cplusplus
extern "C" {
#endif

enum { GPU_SKY_STRIPS = 32, GPU_SKY_SPRITES = 1024 };

typedef struct GpuSkyStrip {
    uint32_t word, palette;
    int32_t horizon, left, right;           /* horizon 0: none; edges before widening */
    int32_t box_x0, box_y0, box_x1, box_y1; /* empty while x0 > x1 */
} GpuSkyStrip;

typedef struct GpuSkySprite {
    uint32_t key, frame;
    int32_t strip;
    uint32_t words[4];
} GpuSkySprite;

void gpu_sky_strip_begin(uint32_t word);
void gpu_sky_strip_horizon(uint32_t row);
void gpu_sky_strip_limits(int left, int right);
void gpu_sky_strip_sprite(cpu_state* ctx, uint32_t packet);
/* This frame's strips (at most GPU_SKY_STRIPS), and a filed sprite by packet key. */
int gpu_sky_strips(const GpuSkyStrip** out);
int gpu_sky_sprite_find(uint32_t key, GpuSkySprite* out);

void gpu_sky_widen_sprite(cpu_state* ctx, uint32_t packet);
void gpu_set_sky_scroll(int position, int width, int tile);
void gpu_set_sky_edges(int left, int right);
/* x widened about half the display width; unchanged while widescreen is not engaged. */
int gpu_widescreen_x(int x, int round_up);

void gpu_note_quad_centre(cpu_state* ctx, uint32_t packet, int centre_x);
/* 1 with the centre noted this frame for the packet at RAM offset key whose nine words
 * hash to hash. */
int gpu_quad_centre(uint32_t key, uint32_t hash, int* centre_x);

void gpu_forward_sky_map(int rows, int columns, int row_height, int width, int param, const int32_t* tiles,
                         int irregular);
void gpu_forward_sky_texture(int width, int height, int band_row, const uint8_t* pixels);
void gpu_forward_sky_period(int period_ms, int mode);

/* Empties the strip, sprite and centre tables (the GPU's reset). */
void gpu_sky_reset(void);

#ifdef __cplusplus
}
#endif
#endif
