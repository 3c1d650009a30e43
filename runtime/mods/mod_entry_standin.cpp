// Stand-in for the mod runtime's entry hooks: no mod runtime yet, so no override and no
// PC hook takes a call over. The mod runtime's own issue replaces this file; until then
// only tests put hooks in place.
#include "mods/mod_entry.h"

namespace {

struct ModEntryStandin {
    mod_entry_fn function_override, pc_hook;
};
ModEntryStandin M;

}  // namespace

extern "C" {

int32_t mod_function_override(cpu_state* cpu, uint32_t pc) { return M.function_override ? M.function_override(cpu, pc) : 0; }

int32_t mod_pc_hook_dispatch(cpu_state* cpu, uint32_t pc) { return M.pc_hook ? M.pc_hook(cpu, pc) : 0; }

void mod_entry_standin_set(mod_entry_fn function_override, mod_entry_fn pc_hook) { M = {function_override, pc_hook}; }

}  // extern "C"
