/* The game dispatcher: native code of the compiled game executable for a guest PC,
 * refused when guest RAM no longer holds the compiled instructions; and the switch of
 * game-layer instruction hooks the interpreter calls after each instruction. */
#ifndef MORVELANT_GAME_DISPATCH_H
#define MORVELANT_GAME_DISPATCH_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/dispatch_tables.h"
#include "core/time/sched.h"
#include "core/time/slice_quiet.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The game tables the dispatcher reads. */
typedef struct game_tables {
    const game_code_range* ranges;  /* range_count records (the {0, 0} record not counted) */
    uint32_t range_count;
    const game_dispatch_row* rows;
    uint32_t row_count;
    const uint16_t* index;
    uint32_t index_count;
    uint32_t index_base;            /* physical address of index entry 0 */
    const game_instruction_hook_row* hooks;
    uint32_t hook_count;
} game_tables;

/* The compiled-in tables (from generated/); where they carry no hook rows, those the game
 * layer gave below. */
game_tables game_tables_compiled_in(void);
/* The game layer's own hook rows (sorted by pc; null for none), taken up by the next
 * game_dispatch_use of the compiled-in tables. */
void game_dispatch_set_layer_hooks(const game_instruction_hook_row* rows, uint32_t count);
/* The tables to use; null goes back to the compiled-in ones. */
void game_dispatch_use(const game_tables* tables);

/* 1 when native code ran; 0 leaves pc untouched and the caller interprets. */
int32_t game_dispatch_call(cpu_state* cpu, uint32_t pc);
/* The row at pc when its code is unchanged (the native entry's check), else null. */
const game_dispatch_row* game_unchanged_row(uint32_t pc);
/* 1 when the tables in use hold compiled game code at all. */
int32_t game_code_present(void);
/* Bumped whenever game tables are taken up: answers that read the tables go stale. */
extern uint32_t game_tables_generation;
/* 1 when the physical pc lies within the compiled extent (alignment not tested). */
int32_t game_code_in_range(uint32_t pc);
int32_t game_has_row(uint32_t pc);
int32_t game_code_unchanged(uint32_t pc);
int32_t game_code_unchanged_any(uint32_t pc);
void game_instruction_hooks(cpu_state* cpu, uint32_t pc, uint32_t word);

/* The native entry's steps before row's code runs at pc: the checkpoint (its quiet test
 * inline), the resume label, the wait skip (h: the dispatch hooks). 0 when the skip took
 * pc over. *held: whether the quiet test's first part holds before the steps, then after
 * them (a wait skip that declines reads RAM words and counts, which changes none of it). */
static inline int32_t game_native_enter(cpu_state* cpu, uint32_t pc, const game_dispatch_row* row,
                                        const dispatch_hooks* h, int* held) {
    if (!sched_last_yield_inline(pc)) {
        if (sched_quiet_checkpoint_held(cpu, *held)) {
            *held = 1;
        } else {
            sched_checkpoint(cpu, pc);
            *held = 0;
        }
    }
    cpu->pc = row->resume_pc;
    return !(h->horizon_wait_skip && h->horizon_wait_skip(cpu, pc));
}

#ifdef __cplusplus
}
#endif
#endif
