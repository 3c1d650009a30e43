// Arming: the committed plan turned into running hooks. Every group is reset, the plan's
// function overrides registered, its plugins' activations run and the hooks of its groups
// copied into the tables dispatch reads.
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"
#include "mods/mod_plan.h"
#include "mods/overrides.h"

namespace MorvelantV4 {

// What arming clears of its neighbours in the host, the GPU and the texture packs; each
// optional (empty: nothing of that kind exists). Start-up fills it.
struct ModArmNeighbours {
    void (*clear_frame_hook)() = nullptr;
    void (*reset_hook_nodes)() = nullptr;
    void (*clear_2d_frame_predicate)() = nullptr;
    void (*close_texture_session)() = nullptr;
};
void mod_arm_set_neighbours(const ModArmNeighbours& neighbours);

// A function override a hook group asks for; arming registers those of the plan's groups.
int mod_override_request_add(const char* name, const char* group, uint32_t pc, mod_override_handler handler,
                             const uint32_t* guard_words, uint32_t guard_count, int32_t cycles);
// Whether the request of that name is armed (registered by the last arming).
bool mod_override_request_armed(const char* name);
void mod_override_requests_clear();

}  // namespace MorvelantV4

extern "C" {
void mod_arm_plan(void);
const char* mod_arm_error(void);
int32_t mod_override_wrapper(cpu_state* ctx, mod_override_handler handler, const void* plugin);
void mod_audio_tap(int16_t* samples, uint32_t count);
}
