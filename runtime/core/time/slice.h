/* The scheduler slice: the moment between two guest blocks at which safe-point
 * services, deferred thread switches and interrupt delivery run. */
#ifndef MORVELANT_SLICE_H
#define MORVELANT_SLICE_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SLICE_EXC_SENTINEL 0x80000048u
#define SLICE_HOOK_CONTEXT_BYTES 40

/* What the slice and the interrupt delivery need of the run loop, the BIOS backend,
 * the interpreter and the safe-point services. Filled once at start-up; every entry
 * is optional (null: the service does not exist, the flag reads 0). */
typedef struct slice_hooks {
    /* Mandatory for delivery: run guest code at pc through the current BIOS backend. */
    void (*backend_enter)(cpu_state* cpu, uint32_t pc);
    /* The deterministic TCB thread mode is on. */
    int32_t (*hle_scheduler_enabled)(void);
    /* Saves the context into a TCB with the given resume pc. */
    void (*save_context_to_tcb)(cpu_state* cpu, uint32_t tcb, uint32_t resume_pc);
    /* Records a switch request to `tcb` and unwinds to the run loop; never returns. */
    void (*escape_to_switch)(uint32_t tcb);
    /* The run loop allows resuming at the context's pc. */
    int32_t (*resume_at_pc_allowed)(void);
    /* Safe-point services, each given the context and the pc. */
    int32_t (*save_pending)(void);
    void (*savestate_service)(cpu_state* cpu, uint32_t pc);
    void (*selfcheck_service)(cpu_state* cpu, uint32_t pc);
    void (*rewind_service)(cpu_state* cpu, uint32_t pc);
    void (*debug_service)(cpu_state* cpu, uint32_t pc);
    int32_t (*selfcheck_running)(void);
    /* The idle-loop check at pc (may advance time and raise interrupts). */
    void (*idle_skip_tick)(cpu_state* cpu, uint32_t pc);
    /* Other subsystems' reasons for a real slice instead of a yield (overlay
     * checkpoint nesting, a pending BIOS-call return, a precise slice, memory-access
     * record or replay). */
    int32_t (*yield_blocked)(void);
    /* Clears a pending BIOS-call return; non-zero when one was pending. */
    int32_t (*clear_bios_call_return)(void);
    /* A hook or function override runs; native overlay unit call depth. */
    int32_t (*hook_running)(void);
    /* The mod runtime's hook context (SLICE_HOOK_CONTEXT_BYTES): saved before a delivery
     * enters guest code, put back when control comes back to it by a long jump; a null
     * record restores a zeroed one (the run loop after an unwind). */
    void (*hook_context_save)(void* out);
    void (*hook_context_restore)(const void* in);
    int32_t (*overlay_unit_depth)(void);
    /* A thread switch is due while an overlay shadow run is active: asks the run to stop
     * and answers 1 (the switch is not made), else 0. */
    int32_t (*shadow_stop)(void);
    /* An overlay shadow run was asked to stop and has not ended yet. */
    int32_t (*shadow_escape_pending)(void);
    /* A handler is left with a status: an overlay shadow run that the handler's delivery
     * took past its event bound ends (given the handler entries so far). */
    void (*shadow_flush)(uint64_t handler_entries);
    /* The GPU's pending vblank count and re-entry flag are cleared. */
    void (*gpu_pending_vblank_reset)(void);
    /* Host fibers of the fiber thread mode: the running fiber, and a switch to one. */
    void* (*current_fiber)(void);
    void (*switch_to_fiber)(void* fiber);
    /* A CD-ROM DMA transfer into RAM is under way (the delivery ring notes it). */
    int (*cdrom_dma_active)(void);
    /* The interpreter's execution kind and sub-kind words (saved around a handler). */
    int32_t* exec_kind;
    int32_t* exec_subkind;
} slice_hooks;

void slice_set_hooks(const slice_hooks* hooks);

/* Raised while an interrupt check point of native overlay code runs at a return or
 * inside the running native unit: no idle loop is skipped meanwhile. */
extern int32_t sched_native_unit_marker;
/* The guest context the getters without a context argument look at (SR, CAUSE). */
void slice_set_context(cpu_state* cpu);
/* After the run loop unwound the native stack: the in-progress marker is dropped and the
 * hook context zeroed. */
void slice_reset_after_unwind(void);

/* One slice (checkpoints and forced slices call it). */
void sched_run_slice(cpu_state* cpu);
/* The slice of sched_run_slice when nothing can come of it (the deferred cycles flushed
 * first): counted as that slice would be, non-zero; 0 with nothing but the flush done
 * otherwise, when the caller runs the slice. */
int32_t sched_slice_if_quiet(cpu_state* cpu);

/* Slices forced by the interpreter or precise mode: pc and kind 1-6 (0 = none). */
void sched_set_forced_slice(uint32_t pc, int32_t kind);
uint32_t sched_forced_slice_pc(void);
int32_t sched_forced_slice_kind(void);
uint32_t sched_last_pc(void);
uint32_t sched_slice_counter(void);
int32_t sched_slice_nesting(void);
/* The pending debug command service raises the nesting around its work. */
void sched_slice_nesting_adjust(int32_t delta);
/* The per-frame slice counter, cleared at each vblank. */
uint32_t slice_frame_count(void);
void slice_frame_reset(void);

/* A deferred guest thread switch for the next slice. */
void sched_defer_switch(uint32_t old_tcb, uint32_t new_tcb);
int32_t sched_switch_deferred(void);

/* Whether a save, load or rewind may be taken now at pc. */
int32_t savestate_point_allowed(uint32_t pc);

#ifdef __cplusplus
}
#endif
#endif
