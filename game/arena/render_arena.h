/* The render arena: at the world draw routine the renderer gets the level's distances,
 * fade band and palette positions, the two level structures the game draws are tracked,
 * and while widescreen or far rendering is on the game reads its level block from a copy
 * in mod memory. */
#ifndef VANTORQUE_GAME_ARENA_RENDER_ARENA_H
#define VANTORQUE_GAME_ARENA_RENDER_ARENA_H
#include <cstdint>

#include "core/cpu/cpu_state.h"

extern "C" {
/* Static initialisation: the group's activation and the world hook; the registration's result. */
int vantorque_register_render_arena(void);
void render_arena_activate(void);
void render_arena_world_hook(cpu_state* ctx, uint32_t pc);
void render_arena_refresh(void);
bool render_arena_copy_active(void);
void render_arena_reset(void);
/* The matching slot's state byte (outputs optional), else the fallback. */
int render_arena_level_query(int32_t level, int fallback, uint32_t out_words[3], uint64_t* out_frame);
/* A shaded textured quad's guest vertex addresses and words (one per GPU vertex), when
 * the command's 12 words hold the game's smoothed vertices; source is the recorded packet
 * address. */
bool render_arena_match_packet(uint32_t source, const uint32_t* command, uint32_t out_addresses[4],
                               uint32_t out_words[4]);
/* The GPU precise hooks' quad sources: the matcher's answer as 1 or 0. */
int vantorque_quad_sources(uint32_t source, const uint32_t* command, uint32_t addresses[4], uint32_t words[4]);
}

namespace vantorque::arena {

/* What the arena uses of the runtime; tests put in their own. */
struct Runtime {
    uint32_t (*read8)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    void (*write32)(uint32_t address, uint32_t value);
    int (*game_entry_reached)(void);
    int (*shadow_pass)(void);
    int (*ws_margin)(void);
    uint32_t (*mod_memory_size)(void);
    uint32_t (*alloc)(uint32_t length, uint32_t alignment);
    void (*set_pair)(float a, float b);
    void (*set_shape)(int mode, float a, float b, float c);
    void (*set_level)(int level);
    void (*set_list)(const int32_t* pairs, int count);
    void (*set_distance)(float distance);
    int (*set_enabled)(int on);
    void (*set_draw_buffer_hint)(int flag);
};
Runtime& runtime();

/* The palette list's positions as (px, py) pairs; their count (at most 64). */
int palette_list(int32_t pairs[128]);

/* The copy base (0 = none), for tests. */
uint32_t copy_base();
/* Everything back to the start of a run (tests). */
void reset();

}  // namespace vantorque::arena

#endif
