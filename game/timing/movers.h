/* Mover motion: with the frame unlock on, moving objects, platforms and the models attached
 * to them are drawn halfway between where the last tick found them and where they are, by
 * patching their position words for the draw and putting them back after it. */
#ifndef VANTORQUE_GAME_TIMING_MOVERS_H
#define VANTORQUE_GAME_TIMING_MOVERS_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

extern "C" {
/* Start-up: the switch, then the five hooks (a refusal turns the feature off). */
void vantorque_register_mover_motion(void);
void mover_reset(void);
void mover_restore_words(void);
}

namespace vantorque::movers {

void read_switch(const char* value);
bool install_hooks(const screens::Registry& registry);
bool off();
void tick_hook(cpu_state* ctx, uint32_t pc);
void world_hook(cpu_state* ctx, uint32_t pc);
void draw_hook(cpu_state* ctx, uint32_t pc);
void vsync_hook(cpu_state* ctx, uint32_t pc);
void drawn_hook(cpu_state* ctx, uint32_t pc);
/* Patches held now: movers, platforms, linked words (tests). */
struct Held {
    uint32_t movers, platforms, linked;
};
Held held();

}  // namespace vantorque::movers

#endif
