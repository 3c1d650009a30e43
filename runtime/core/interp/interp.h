/* The interpreter: runs guest MIPS code that has no usable native function (code
 * loaded at run time, compiled code whose RAM was overwritten, the BIOS ROM when no
 * native backend exists for the image). One entry interprets one block run and hands
 * control back to the dispatcher with the context's pc set to where execution goes on
 * (0: return to the caller). */
#ifndef MORVELANT_INTERP_H
#define MORVELANT_INTERP_H
#include <stddef.h>
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/interp/interp_entry.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Forced slice kinds the interpreter gives. */
enum interp_slice_kind {
    INTERP_SLICE_BRANCH = 1,
    INTERP_SLICE_RETURN = 2,
    INTERP_SLICE_LEAVE = 3,
    INTERP_SLICE_GUARD = 4,
    INTERP_SLICE_RESUME = 5,
    INTERP_SLICE_PERIODIC = 6,
};

enum { INTERP_PERIODIC_SLICE = 4096, INTERP_GUARD_LIMIT = 1000000, INTERP_DEBUG_SPAN = 4096 };

/* interpret_at is declared in core/interp_entry.h. */
/* Interprets from pc; the caller has tried interp_native_entry first. */
int32_t interp_block_loop(cpu_state* cpu, uint32_t pc, uint32_t return_pc);
/* Compiled game code whose code is unchanged runs at pc (non-zero) instead of
 * interpreting it. */
int32_t interp_native_entry(cpu_state* cpu, uint32_t pc);
int32_t interp_exit_check(cpu_state* cpu, uint32_t target, int32_t kind);
int32_t interp_resume_after_call(cpu_state* cpu, uint32_t return_pc, uint32_t* next_pc);
void interp_load_delay_flush(cpu_state* cpu);
void interp_load_delay_reset(void);
void interp_slice_counter_reset(void);
uint32_t interp_fetch(uint32_t phys);
int32_t interp_dispatch_counters_json(char* buf, size_t size);
int32_t dispatch_exec_kind(void);
int32_t interp_exec_subkind(void);
/* The two marker words themselves (the slice saves them around a handler). */
int32_t* interp_exec_kind_word(void);
int32_t* interp_exec_subkind_word(void);

/* One instruction: 1 when pc was set (branch taken or not, jump, exception, system
 * call, handled call), 0 to go on at *next_pc. */
int32_t interp_step(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t* next_pc);
int32_t interp_execute(cpu_state* cpu, uint32_t pc, uint32_t word, uint32_t* next_pc,
                       uint32_t fetched);
int32_t interp_insn_valid(uint32_t word);
int32_t interp_target_interpretable(uint32_t pc);
/* While set (a precise slice or a replay runs), guest calls are followed inline. */
void interp_set_follow_calls(int32_t on);
int32_t interp_follow_calls(void);
int32_t interp_call_native(cpu_state* cpu, uint32_t target);
/* The overlay loader's request for native shard code at pc, asked at calls, at block
 * entries and at jumps outside game code (null: no loader); non-zero when it ran, the
 * context then at the pc the code left it at. `marked` answers cheaply whether shard code
 * may begin at pc, so that a branch the interpreter follows quietly asks only then. */
typedef int32_t (*interp_overlay_entry_fn)(cpu_state* cpu, uint32_t pc);
typedef int32_t (*interp_overlay_marked_fn)(uint32_t pc);
void interp_set_overlay_entry(interp_overlay_entry_fn entry, interp_overlay_marked_fn marked);
/* The overlay loader's first-pass log: whether it is on, whether a shard covers a RAM
 * pc, and the record of one entry with the registers before and after it, handled by
 * native code or interpreted (null entries: no log). */
typedef struct interp_first_pass_log {
    int (*enabled)(void);
    int (*covers)(uint32_t pc);
    void (*record)(uint32_t pc, const cpu_state* before, const cpu_state* after, int handled);
} interp_first_pass_log;
void interp_set_first_pass_log(const interp_first_pass_log* log);
int32_t interp_call_through_backend(cpu_state* cpu, uint32_t target, uint32_t return_pc,
                                    uint32_t* next_pc);
int32_t interp_return_check(cpu_state* cpu, uint32_t return_pc, uint32_t saved_sp);
/* Delayed word and halfword loads with their RAM fast paths. */
uint32_t interp_aligned_read(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask);
uint32_t interp_half_read(cpu_state* cpu, uint32_t addr, uint32_t rt, uint32_t src_mask);

/* Counters (only ever incremented). */
typedef struct interp_counters {
    uint64_t insns_run;
    uint64_t blocks_run;
    uint64_t native_handoffs;
    uint64_t guard_yields;
    uint64_t aborts;
    uint64_t midblock;
    uint64_t outside_text;
    uint64_t null_pc_returns;
    uint64_t periodic_slices;
    uint64_t reseated;
    uint64_t sentinel_entries;
    uint64_t sentinel_outside_handler;
    uint64_t return_mismatches;
    uint64_t return_matches;
    uint64_t dirty_polls;
    /* The most instructions interpreted between two dirty-entry polls. */
    uint64_t dirty_poll_max_gap;
} interp_counters;
interp_counters interp_get_counters(void);

typedef struct interp_abort_record {
    uint32_t entry;
    uint32_t entry_ra;
    uint32_t entry_sp;
    uint64_t entry_insns;
    uint32_t last_pc;
    uint32_t last_insn;
    const char* reason;
} interp_abort_record;
interp_abort_record interp_last_abort(void);

typedef struct interp_null_pc_record {
    int32_t set;
    int32_t result;
    uint32_t entry;
    uint32_t ra;
    int32_t in_handler;
    uint32_t forced_pc;
} interp_null_pc_record;
interp_null_pc_record interp_first_null_pc(void);
/* The entry pc at which the recursion guard tripped (0: it never did). */
uint32_t interp_recursion_func(void);

/* Block profile: 2^18 entries, open addressing by physical pc. */
#define INTERP_PROFILE_SIZE 262144u
typedef struct InterpBlockProfile {
    uint32_t pc;
    uint32_t occ_crc;
    uint64_t hits;
    uint64_t insns;
    uint64_t entries;
    uint8_t occ_ok;
    uint8_t pad[3];
    uint32_t ext_ra;
    uint64_t reserved;
} InterpBlockProfile;
/* The entry of a physical pc, or null when it is not profiled. */
const InterpBlockProfile* interp_profile_find(uint32_t phys);
/* Slot n of the table in slot order (null for n outside it), for listings. */
const InterpBlockProfile* interp_profile_at(uint32_t n);
void interp_profile_clear(void);
/* Entry bitmaps: 1 when a block run entered at the RAM word (segment: -1 any, 0 KUSEG,
 * 1 KSEG0, 2 KSEG1). Coverage: 1 when the RAM word was executed. */
int32_t interp_entered(uint32_t ram_offset, int32_t segment);
int32_t interp_executed(uint32_t ram_offset);

/* After the run loop unwound the native stack: the frames that would have restored the
 * execution markers, the delay-slot context and the native-call depth are gone. Drops
 * the pending load too (the thread it belonged to was saved without it). */
void interp_after_unwind(void);

/* Start-up and tests: counters, profile, bitmaps, pending load and switches back to
 * their start; installs the load-delay word read of the unaligned merges. */
void interp_reset(void);
/* Tests: the switches read from the environment, read again on next use. */
void interp_reread_switches(void);

#ifdef __cplusplus
}
static_assert(sizeof(InterpBlockProfile) == 48, "profile entries are 48 bytes");
#endif
#endif
