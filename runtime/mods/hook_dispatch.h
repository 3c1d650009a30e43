// Hook dispatch: the armed tables arming builds from the plan's groups, the checks the
// executors call (through core/dispatch/mod_sites.h, or directly from generated code),
// the native hook table, and what hook code may ask of its context.
#pragma once
#include <cstdint>
#include <vector>

#include "core/cpu/cpu_state.h"
#include "mods/hook_registry.h"
#include "mods/mod_plan.h"

namespace MorvelantV4 {

struct ArmedEntryHook {
    uint32_t pc;  // low 29 bits
    PcHookFn callback;
    SkipPredicate skip_predicate;
    const ModPlanPlugin* plugin;
};

struct ArmedDispatchHook {
    uint32_t pc;  // as registered
    PcHookFn callback;
    const ModPlanPlugin* plugin;
};

struct ArmedInstructionHook {
    uint32_t pc;
    uint32_t word;
    PcHookFn callback;
    const ModPlanPlugin* plugin;
    AddressFn address_callback;
};

struct ArmedTables {
    std::vector<ArmedEntryHook> entry;
    std::vector<ArmedDispatchHook> dispatch;
    std::vector<ArmedInstructionHook> instruction;
};

// Replaces the armed tables (each sorted stably by pc) and publishes their counts with the
// checks to the executors and the BIOS dispatcher.
void mod_hooks_arm(ArmedTables tables);
void mod_hooks_disarm();
const ArmedTables& mod_armed_tables();

// The netplay own-view pass's depth: raised while a pass runs.
extern int32_t mod_own_view_depth;

}  // namespace MorvelantV4

extern "C" {
typedef int32_t (*mod_native_hook_fn)(cpu_state* ctx, uint32_t pc);

int32_t mod_pc_hooks_at_entry(cpu_state* ctx, uint32_t pc);
int32_t mod_pc_hook_dispatch(cpu_state* ctx, uint32_t pc);
int32_t mod_pc_hooks_at_dispatch(cpu_state* ctx, uint32_t pc);
void mod_instruction_hook(cpu_state* ctx, uint32_t pc, uint32_t word);
uint32_t mod_memory_hook(cpu_state* ctx, uint32_t pc, uint32_t word, uint32_t address);

// The 64-slot native hook table: 1 added, 0 full or refused (a null callback).
int mod_pc_hook_add(uint32_t pc, mod_native_hook_fn callback);
void mod_pc_hooks_clear(void);
void mod_pc_hook_set_depth(int32_t depth);

int mod_hook_skip_function(cpu_state* ctx);
int mod_in_hook(void);
int mod_own_view_active(void);
int mod_game_entry_reached(void);
void mod_call_guest(cpu_state* ctx, uint32_t target, uint32_t return_address);
int mod_feature_plugin_registered(const char* package_id, const char* feature_id);
// Native plugins of the built-in feature set (none are built in yet).
void mod_native_plugin_register(const char* plugin_id);
}
