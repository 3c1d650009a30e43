/* Interpreter site tables built from game.toml (draw-distance clamp sites and mod
 * immediate sites) and the function-entry hooks that run at every guest function
 * dispatch: the first arrival at the game's entry point, the dispatch and stack-page
 * rings, and the function-entry trace. Game-specific lists stay empty until the game
 * description supplies them. */
#ifndef MORVELANT_SITE_TABLES_H
#define MORVELANT_SITE_TABLES_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define CLAMP_TABLE_MAX 256
#define IMMEDIATE_TABLE_MAX 4096
#define IMMEDIATE_GROUPS 64

typedef struct clamp_site {
    uint32_t address;   /* physical */
    uint32_t expected;  /* instruction word */
    uint32_t reg;
    int32_t max;
} clamp_site;

typedef struct immediate_site {
    uint32_t address;
    uint32_t expected;
    uint32_t group;     /* 0-63 */
    uint32_t count;     /* values used, 1-15 */
    uint16_t values[16];
} immediate_site;

/* The interpreter's work per instruction beyond the instruction itself, a bit a kind:
 * the immediate table active, the clamp table active, widescreen sites armed, value
 * tracking on, instruction hooks in the game tables (set until the tables are known),
 * mod instruction hooks armed (core/dispatch/mod_sites.h).
 * Each kind's setters keep its bit; 0 lets the interpreter take its plain step. */
enum {
    INTERP_EXTRA_IMMEDIATE = 1,
    INTERP_EXTRA_CLAMP = 2,
    INTERP_EXTRA_WIDE = 4,
    INTERP_EXTRA_TRACK = 8,
    INTERP_EXTRA_HOOKS = 16,
    INTERP_EXTRA_MOD = 32
};
extern uint32_t interp_extras;
void interp_extras_note(uint32_t kind, int32_t on);

int32_t clamp_table_set(const clamp_site* sites, int32_t count);
int32_t clamp_table_enable(int32_t on);
int32_t clamp_table_active(void);
const clamp_site* clamp_table_find(uint32_t pc, uint32_t word);

int32_t immediate_table_set(const immediate_site* sites, int32_t count);
int32_t immediate_table_active(void);
uint32_t immediate_select(uint32_t pc, uint32_t word);
uint32_t immediate_selector_value(uint32_t group);
/* Sets a group's selection (n = the n-th value of each site, 0 = none); the mod plan
 * writes it. Groups outside 0-63 are ignored. */
void immediate_selector_set(uint32_t group, uint32_t value);
void immediate_selector_reset(int32_t keep);
void immediate_selector_clear(void);
void immediate_selector_arm(void);
void immediate_selector_disarm(void);
int32_t immediate_selector_idle(void);

void function_entry_hook(cpu_state* cpu, uint32_t pc);
void game_entry_check(cpu_state* cpu, uint32_t pc);
/* The BIOS dispatcher resumed a pending return in an outer loop: the next entry records
 * a bail (the function then current, sp, the entry's pc and ra). */
void function_entry_note_outer_resume(void);
/* Both of them at pc where together they only fill the dispatch ring: 1 when done so,
 * 0 when neither did anything. */
int32_t function_entry_plain(cpu_state* cpu, uint32_t pc);
int32_t dispatch_game_entry_reached(void);
/* game_entry_check has nothing to do: the entry reached, or none looked for (kept by its
 * setters, for callers that test it inline). */
extern int32_t game_entry_settled;
void game_entry_set_target(uint32_t pc);
void game_entry_restore(int32_t reached);
/* The save-state form of the game-entry latch. */
void dispatch_set_game_entry_reached(int32_t reached);

uint64_t trace_cycle_now(void);
uint32_t guest_frame_number(void);

/* Services of other subsystems the entry hooks call; every entry optional. */
typedef struct site_entry_hooks {
    void (*mod_plan_apply)(cpu_state* cpu, uint32_t pc);   /* at the armed plan's PC */
    void (*text_capture)(cpu_state* cpu, uint32_t pc);
    void (*thread_transition)(cpu_state* cpu, uint32_t pc);
    void (*cdrom_latch_divisor)(void);
    void (*deferred_savestate)(void);
} site_entry_hooks;
void site_tables_set_entry_hooks(const site_entry_hooks* hooks);
/* The hooks in force (never null), so that a module can fill its own slot. */
const site_entry_hooks* site_tables_entry_hooks(void);

/* The rings. */
#define DISPATCH_RING_SIZE 128u
#define STACK_RING_SIZE 512u
#define FNTRACE_RING_SIZE 4194304u
typedef struct dispatch_ring_record {
    uint64_t cycle;
    uint32_t pc, ra, sp;
} dispatch_ring_record;
typedef struct stack_ring_record {
    uint64_t seq, cycle;
    uint32_t prev_sp, new_sp, pc, ra, thread_word, frame;
} stack_ring_record;
typedef struct fntrace_record {
    uint32_t frame, pc, ra, a0, a1, a2, a3, s3, sp;
} fntrace_record;
uint64_t dispatch_ring_total(void);
const dispatch_ring_record* dispatch_ring_entry(uint64_t seq);
uint64_t stack_ring_total(void);
const stack_ring_record* stack_ring_entry(uint64_t seq);
uint64_t fntrace_total(void);
const fntrace_record* fntrace_entry(uint64_t seq);
/* The freeze latch: while set no call is recorded. */
int32_t fntrace_frozen(void);
void fntrace_set_frozen(int32_t frozen);
/* Trace targets: full guest addresses compared exactly, at most FNTRACE_TARGETS_MAX in
 * insertion order; all = 1 traces every call. */
#define FNTRACE_TARGETS_MAX 32u
void fntrace_set_targets(const uint32_t* pcs, uint32_t count, int32_t all);
/* 0 clears the set and the all-calls flag, 0xFFFFFFFF sets the flag, any other address
 * is added unless present or the set is full; the target count. */
uint32_t fntrace_arm(uint32_t target);
uint32_t fntrace_target_count(void);
uint32_t fntrace_target_at(uint32_t index);
/* The ring's total back to 0. */
void fntrace_clear(void);

/* Freeze on target: the first dispatch of the address fills the snapshot and sets the
 * latch (0 = off). Storing a target clears the latch and the snapshot. */
typedef struct fntrace_snapshot {
    int32_t valid;
    uint32_t pc, insn, tcb;
    uint32_t r[32];
} fntrace_snapshot;
void fntrace_set_freeze_target(uint32_t target);
uint32_t fntrace_freeze_target(void);
const fntrace_snapshot* fntrace_freeze_snapshot(void);

/* Tests and start-up: tables, selections, flags, rings back to their start. */
void site_tables_reset(void);

#ifdef __cplusplus
}
#endif
#endif
