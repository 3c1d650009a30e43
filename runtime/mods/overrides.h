// Function overrides: native replacements of whole guest functions, guarded by the
// instruction words they expect at the function's start.
#pragma once
#include <cstdint>

#include "core/cpu/cpu_state.h"

extern "C" {
typedef int32_t (*mod_override_handler)(cpu_state* ctx);
typedef int32_t (*mod_override_wrapper_fn)(cpu_state* ctx, mod_override_handler handler, const void* context);

enum { MOD_OVERRIDE_ADDED = 0, MOD_OVERRIDE_FULL = 1, MOD_OVERRIDE_BAD_ARGUMENTS = 2, MOD_OVERRIDE_DUPLICATE = 3 };
enum { MOD_OVERRIDE_CAPACITY = 128 };

int mod_override_register(const char* name, uint32_t pc, mod_override_handler handler, const uint32_t* guard_words,
                          uint32_t guard_count, uint32_t plan_owned, int32_t cycles);
int mod_override_register_plan(const char* name, uint32_t pc, mod_override_handler handler,
                               const uint32_t* guard_words, uint32_t guard_count, int32_t cycles,
                               mod_override_wrapper_fn wrapper, const void* wrapper_context);
int mod_override_clear_plan(void);
void mod_override_install(void);
int mod_override_running(void);
int mod_override_count(void);
int mod_override_info(int index, char* name, uint32_t name_size, uint32_t* pc, uint64_t* hits,
                      uint64_t* guard_misses, uint32_t* guard_count, int32_t* cycles);
// Runs the override registered for the 29-bit pc: 1 when it replaced the call.
int32_t mod_override_dispatch(cpu_state* ctx, uint32_t pc);
// Generated code's form: any pc; on 1 pc has been set to the return address.
int32_t mod_function_override(cpu_state* ctx, uint32_t pc);
}
