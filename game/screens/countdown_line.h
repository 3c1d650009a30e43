/* The countdown line: while a level countdown runs, the game's message record is kept
 * across its pause routine, and a message the pause routine put up is drawn as a second
 * line after the game's own, with a sprite packet of its own linked in after the game's. */
#ifndef VANTORQUE_GAME_SCREENS_COUNTDOWN_LINE_H
#define VANTORQUE_GAME_SCREENS_COUNTDOWN_LINE_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::countdown_line {

/* At the start and end of the game's pause routine, with the pause kind recorded there. */
void pause_enter(int pause_kind);
void pause_leave(int pause_kind);
bool save_must_wait();
void reset_after_load();

void draw_hook(cpu_state* ctx, uint32_t pc);
void loads_hook(cpu_state* ctx, uint32_t pc);
void sent_hook(cpu_state* ctx, uint32_t pc);
void tick_hook(cpu_state* ctx, uint32_t pc);

/* The switch PSX_VANTORQUE_COUNTDOWN_LINE (a value starting with '0' turns it off). */
void read_switch(const char* value);
bool off();
/* Turns the feature off when a registration is refused, with its line. */
bool register_hooks(const screens::Registry& registry);
/* As at start: on, nothing armed. */
void reset();

}  // namespace vantorque::countdown_line

#endif
