/* The vertical camera and field of view: the look pitch moves the projection centre (GTE
 * OFY) and with it the horizon, a wider or narrower view changes the projection distance
 * (GTE H) for the frame, and the game's culling, horizon constants and shots follow. */
#ifndef VANTORQUE_GAME_CAMERA_VERTICAL_CAMERA_H
#define VANTORQUE_GAME_CAMERA_VERTICAL_CAMERA_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

extern "C" {
/* The compiled-in hook at the camera's 21 sites (after the instruction; phase 1). */
void vantorque_vertical_camera_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);
}

namespace vantorque::vertical_camera {

inline constexpr uint32_t kCentre = 0x780000u;  // line 120 in 16.16

bool install_hooks(const screens::Registry& registry);
void renderer_hook(cpu_state* ctx, uint32_t pc);
void target_band_hook(cpu_state* ctx, uint32_t pc);
void aim_gap_hook(cpu_state* ctx, uint32_t pc);
void elevation_hook(cpu_state* ctx, uint32_t pc);
void close_hit_hook(cpu_state* ctx, uint32_t pc);

void set_pitch(double pitch);
void reset_pitch();
double pitch();
void set_free_aim(int on);
bool free_aim();
void set_field_of_view(int degrees);
int field_of_view();
double clamp_pitch(double pitch);

int in_play();
bool combat_active(const screens::Memory& m);
int horizon_y();
int screen_offset_y();
double pitch_slope();
uint32_t renderer_frame_count();
uint32_t state_load_generation();

/* The save links: a save waits while the change is applied; the game's OFY and H go back
 * before a write; a load forgets both records. */
bool save_must_wait();
void before_state_save();
void note_state_loaded();

/* Everything back to the start of a run (tests). */
void reset();

}  // namespace vantorque::vertical_camera

#endif
