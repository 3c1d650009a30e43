/* Frame unlock and stock frames at the game's VSync routine: the main loop's wait, the CPU
 * boost, the frame statistics, and the game state held back in extra frames. */
#ifndef VANTORQUE_GAME_TIMING_FRAME_RATE_H
#define VANTORQUE_GAME_TIMING_FRAME_RATE_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::frame_rate {

/* The last published window: frames, vertical blanks spanned, frames over one vblank,
 * average and peak work in thousandths of a vblank. */
struct FrameRateStats {
    uint32_t frames, vblanks, over_one, average_work, peak_work;
};

/* Start-up: PSX_VANTORQUE_FRAME_UNLOCK and PSX_VANTORQUE_FRAME_UNLOCK_CPU (null: unset). */
void read_switches(const char* unlock, const char* cpu);
bool install_hooks(const screens::Registry& registry);
void on_vsync(cpu_state* ctx, uint32_t pc);

void set_frame_unlock(bool on);
bool frame_unlock();
/* The switch and none of the game states that exclude it. */
bool unlock_in_force();
bool unlock_in_force(const screens::Memory& m);
bool stats(FrameRateStats* out);
uint32_t boost_divisor();
/* Everything back to its start (tests). */
void reset();

}  // namespace vantorque::frame_rate

namespace vantorque::stock_frames {

void read_switch(const char* value);
bool install_hooks(const screens::Registry& registry);
bool off();
void effects_hook(cpu_state* ctx, uint32_t pc);
void message_hook(cpu_state* ctx, uint32_t pc);
void sounds_hook(cpu_state* ctx, uint32_t pc);
void tick_hook(cpu_state* ctx, uint32_t pc);
void vsync_hook(cpu_state* ctx, uint32_t pc);
/* Everything back to its start, stock frames on (tests). */
void reset();

}  // namespace vantorque::stock_frames

#endif
