/* The intro skip (the host frame told not to show the intro, the intro's loops ended at
 * three compiled-in sites) and the game's streamed reads served at once from the disc. */
#ifndef VANTORQUE_GAME_TIMING_INTRO_H
#define VANTORQUE_GAME_TIMING_INTRO_H
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "game/screens/guest.h"

namespace vantorque::intro_skip {

void read_switch(const char* value);
/* The renderer hook, then the present query with the host whatever its result. */
void install(const screens::Registry& registry);
void set_skip_intro(bool on);
bool skip_intro();
/* Escape went down while the menu was closed. */
void request_skip();
bool present_skip_query();
void renderer_hook(cpu_state* ctx, uint32_t pc);
/* Everything back to its start (tests). */
void reset();

}  // namespace vantorque::intro_skip

namespace vantorque::streamed_reads {

struct Request {
    uint32_t sector, count, destination, bytes, completion;
};

void read_switch(const char* value);
bool instant_streaming();
/* The patched read needs its hook: a refusal ends the program. */
void install(const screens::Registry& registry);
void read_hook(cpu_state* ctx, uint32_t pc);
Request request_of(cpu_state* ctx);
bool serve(const screens::Memory& m, const Request& r);

}  // namespace vantorque::streamed_reads

extern "C" void vantorque_intro_skip_hook(cpu_state* ctx, uint32_t pc, uint32_t word, int32_t phase);

#endif
