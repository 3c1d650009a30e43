/* What the dispatchers need of modules that are not part of them: function-entry
 * hooks, mod hooks, the code checks of the code-page tracking, the horizon wait-skip
 * and the debug traces. Filled once at start-up; every entry is optional and an empty
 * one means "no such service" with the answer given beside it. */
#ifndef MORVELANT_DISPATCH_HOOKS_H
#define MORVELANT_DISPATCH_HOOKS_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/dispatch_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dispatch_hooks {
    /* Every pc the BIOS dispatcher enters. */
    void (*function_entry)(cpu_state* cpu, uint32_t pc);
    /* Mod PC hooks (armed: any registered) and BIOS function overrides: non-zero = handled. */
    int32_t (*mod_pc_hooks_armed)(void);
    int32_t (*mod_pc_hook)(cpu_state* cpu, uint32_t pc);
    int32_t (*mod_bios_override)(cpu_state* cpu, uint32_t phys);
    /* Kernel check: the RAM of the kernel function at key still matches (empty: 1). */
    int32_t (*kernel_entry_intact)(uint32_t key);
    /* Code checks of compiled game code: unchanged at pc (empty: 1), the page must be
     * interpreted (empty: 0), the ranges still equal the reference image (empty: 1). */
    int32_t (*code_unchanged)(uint32_t pc);
    int32_t (*page_needs_interp)(uint32_t pc);
    int32_t (*ranges_unchanged_at)(const game_code_range* ranges, uint32_t count, uint32_t pc);
    int32_t (*ranges_unchanged)(const game_code_range* ranges, uint32_t count);
    /* Changes whenever an answer of the checks above may (empty: every answer is asked). */
    const uint64_t* code_epoch;
    /* Horizon wait-skip: non-zero when it handled pc instead of running it. */
    int32_t (*horizon_wait_skip)(cpu_state* cpu, uint32_t pc);
    /* Debug traces: a dispatch that changes segment; an unresolved dispatch target.
     * (The recent dispatch targets are read through the report sources.) */
    void (*segment_crossing)(uint32_t pc, uint32_t canonical, uint32_t ra, uint32_t sp, uint32_t frame,
                             uint32_t kind);
    void (*unknown_dispatch)(uint32_t target, uint32_t phys, uint32_t ra, uint32_t a0, uint32_t a1,
                             uint32_t frame);
    /* A game-code address the game dispatcher has no function for, looked up in its
     * other segments with `known` (the answer is only a statistic). */
    uint32_t (*segment_lookup)(uint32_t address, int32_t (*known)(uint32_t), uint32_t ra, uint32_t sp,
                               uint32_t frame);
} dispatch_hooks;

void dispatch_set_hooks(const dispatch_hooks* hooks);
const dispatch_hooks* dispatch_get_hooks(void);

#ifdef __cplusplus
}
#endif
#endif
