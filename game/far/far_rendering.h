/* Far rendering: the level drawn up to a farther edge in four steps, the game's fog band
 * kept its width at that edge, and the fade the renderer's smooth fade follows. The frame
 * render routine's entry writes the distances, its return puts every word back. */
#ifndef VANTORQUE_GAME_FAR_RENDERING_H
#define VANTORQUE_GAME_FAR_RENDERING_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

extern "C" {
/* The compiled-in hook at the far-rendering sites (after the instruction; phase 1). */
void vantorque_far_rendering_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);
/* The GPU's primitive signature: the fade value of the packet, -1 for none. */
int32_t vantorque_far_prim_id(uint32_t key, uint32_t hash);
}

namespace vantorque::far_rendering {

/* Stops at the first refusal, with its line. */
bool install_hooks(const screens::Registry& registry);
void renderer_hook(cpu_state* ctx, uint32_t pc);
void sector_edges_hook(cpu_state* ctx, uint32_t pc);
void room_objects_hook(cpu_state* ctx, uint32_t pc);

/* Settings: step 0..3 (1 when taken), fog shape 1..3. */
int set_draw_distance(int step);
void apply_draw_distance_env(const char* value);
int draw_distance();
int draw_distance_locked();
void set_fog_shape(int value);
int fog_shape();
bool portal_reach_enabled();
bool portal_reach();
/* Read again at the next use (tests). */
void forget_portal_reach();
int smooth_fade_on();
void reset_caches();

/* The probe-lighting level read's call before it reads the level's geometry. */
void fix_geometry_for_lighting();

/* The save links. */
bool save_must_wait();
void before_state_save();
void state_loaded();

/* A test of guest state only (also the vertical camera's). */
bool in_level_play(const screens::Memory& m);
bool in_level_play();

/* The frame cycle, open for tests and the sites. */
void begin_frame(cpu_state* ctx);
void finish_frame();
void end_frame();
int fade_amount(int x);

/* The fade cache's questions. */
int packet_fade(uint32_t key, uint32_t hash);
bool relink_fade(uint32_t list, int from, int to, int* out);
void distances_for_renderer(int* far, int* fog);
void fade_band(int* start, int* length, int* shape);
void drop_cache_from(uint32_t a);
void register_object_packets(uint32_t a);
bool packet_span_ok(uint32_t a, uint32_t size);

/* Everything back to the start of a run (tests). */
void reset();

}  // namespace vantorque::far_rendering

#endif
