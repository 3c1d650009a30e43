/* The sky's compiled-in hooks: at the strip's set-up sites its edges, scroll and sprite
 * go to the GPU widened, the layout to the renderer's sky map and the panorama to the
 * extension worker; at six draw sites the packets go to the sprites' packet hook and the
 * centres of flat quads to the GPU. */
#ifndef VANTORQUE_GAME_SKY_HOOKS_H
#define VANTORQUE_GAME_SKY_HOOKS_H
#include <cstdint>
#include <optional>

#include "core/cpu/cpu_state.h"
#include "game/sky/sky_layout.h"
#include "game/sky/sky_worker.h"

extern "C" {
void vantorque_sky_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);
void vantorque_sky_draw_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);
}

namespace vantorque::sky {

void set_draw_hook_mask(uint32_t mask);
uint32_t draw_hook_mask_default();
/* The sprite site ran with a memory reader at most 300 frames before. */
bool seen_recently(uint32_t frame);
/* The one sky with a stored high-resolution picture: its pixels and its WebP file. */
struct StoredReplacement {
    const uint8_t* pixels;  // 1280 x 396
    const uint8_t* file;
    uint64_t file_size;
};
/* The stored file when the picture is that sky's (size out, 0 otherwise), else null; the
 * game's own copy comes with its data, without which every answer is null. */
const uint8_t* replacement_picture(int width, int height, int band_row, const uint8_t* pixels, uint64_t* size);
const uint8_t* replacement_picture(int width, int height, int band_row, const uint8_t* pixels, uint64_t* size,
                                   const StoredReplacement& stored);
/* The capture at a layout read: VRAM at most every 60 frames, the job on a new identity,
 * the worker's result for the current identity to the renderer. */
void update_picture(const SkyLayout& layout, int32_t palette_x, int32_t palette_y, bool changed, uint32_t frame);

/* What the sky uses of the GPU, the sprites and the worker; tests put in their own. */
struct Runtime {
    void (*strip_begin)(uint32_t word);
    void (*strip_horizon)(uint32_t row);
    void (*strip_limits)(int left, int right);
    void (*strip_sprite)(cpu_state* ctx, uint32_t packet);
    void (*widen_sprite)(cpu_state* ctx, uint32_t packet);
    void (*set_scroll)(int position, int width, int tile);
    void (*set_edges)(int left, int right);
    int (*widescreen_x)(int x, int round_up);
    void (*note_quad_centre)(cpu_state* ctx, uint32_t packet, int centre_x);
    int (*vram_ready)(void);
    void (*forward_map)(int rows, int columns, int row_height, int width, int param, const int32_t* tiles,
                        int irregular);
    void (*forward_texture)(int width, int height, int band_row, const uint8_t* pixels);
    void (*forward_period)(int period_ms, int mode);
    void (*packet_hook)(cpu_state* ctx, uint32_t pc, uint32_t packet, int32_t phase);
    void (*submit)(SkyJob job);
    std::optional<SkyResult> (*take)();
};
Runtime& runtime();

/* The module's state back to the start of a run (tests). */
void reset();

}  // namespace vantorque::sky

#endif
