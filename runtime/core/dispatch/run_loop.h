/* The guest run loop and the guest kernel's threads. sched_run enters the guest through
 * the current BIOS backend and owns the escape point to which thread switches, restarts
 * and exit requests unwind the native stack. Guest threads run in one of two modes:
 * the deterministic TCB mode (each switch saves the thread into its kernel record and
 * unwinds) or the host-fiber mode (each guest thread on a fiber of the main thread).
 *
 * Frames an escape jumps over (the dispatchers, generated code, the services they call)
 * must hold nothing with a destructor: the escape is a longjmp. */
#ifndef MORVELANT_RUN_LOOP_H
#define MORVELANT_RUN_LOOP_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"
#include "core/time/slice.h"

#ifdef __cplusplus
extern "C" {
#endif

enum sched_run_state {
    SCHED_RUNNING = 0,
    SCHED_THREAD_SWITCH = 1,
    SCHED_RESTART = 2,
    SCHED_COMPLETED = 3,
    SCHED_EXIT = 4,
};

void sched_run(cpu_state* cpu);
void sched_request_exit(void);
int32_t sched_exit_requested(void);
void sched_clear_exit_request(void);
void sched_restart_at(uint32_t pc);
int32_t sched_restarted_by_load(void);
void sched_clear_restart_flag(void);
uint32_t sched_run_state(void);
uint32_t sched_switch_target(void);
/* Records a switch to `tcb` and unwinds to sched_run (the slice's deferred switch). */
void sched_escape_to_switch(uint32_t tcb) __attribute__((noreturn));

/* Guest kernel thread structures, read through the context's word callbacks. */
#define TCB_SIZE 192u
#define TCB_IN_USE 0x4000u
#define TCB_FREE 0x1000u
uint32_t hle_current_tcb(cpu_state* cpu);
void hle_set_current_tcb(cpu_state* cpu, uint32_t tcb);
int32_t tcb_is_valid(cpu_state* cpu, uint32_t tcb);
uint32_t tcb_status(cpu_state* cpu, uint32_t tcb);
int32_t sched_pc_dispatchable(uint32_t pc);
void save_context_to_tcb(cpu_state* cpu, uint32_t tcb, uint32_t resume_pc);
uint32_t restore_context_from_tcb(cpu_state* cpu, uint32_t tcb);

/* Every SYSCALL (the context's pc holds its address): 0 continue after it (pc 0),
 * 1 return to the dispatcher, which dispatches the context's pc. */
int32_t hle_syscall(cpu_state* cpu);
int32_t hle_change_thread_escape(cpu_state* cpu, uint32_t target);
int32_t hle_change_thread_fiber(cpu_state* cpu, uint32_t target);

int32_t hle_scheduler_enabled(void);
void hle_scheduler_set_default(int32_t flag);
/* "HLE (deterministic TCB)" or "LLE (host fibers)". */
const char* hle_scheduler_name(void);
/* The start-up line naming the thread mode. */
void hle_scheduler_announce(void);

/* The ring of TCB saves and restores. */
#define TCB_RING_SIZE 256u
typedef struct tcb_transfer_record {
    uint32_t seq;
    uint32_t frame;
    uint8_t op;  /* 0 save, 1 restore */
    uint32_t tcb;
    uint32_t resume_pc;
    uint32_t sp, ra;
    uint32_t sr, epc;
} tcb_transfer_record;
uint64_t tcb_ring_total(void);
const tcb_transfer_record* tcb_ring_entry(uint64_t seq);

/* Neighbours of the run loop; every entry optional. */
typedef struct run_loop_hooks {
    /* After an unwind: the mod hooks' nesting context, a pending overlay shadow callback
     * and run, the overlay shadow's escape request and the native overlay call depth. */
    void (*after_unwind)(void);
    /* A thread switch arrives while an overlay shadow run is active: asks it to stop
     * and answers 1, else 0. */
    int32_t (*shadow_run_stop)(void);
    /* A handler is left with a status while an overlay shadow run may be active. */
    void (*shadow_run_flush)(uint64_t handler_entries);
    /* An overlay shadow run was asked to stop and has not ended yet. */
    int32_t (*shadow_run_escape_pending)(void);
    /* Thread-transition trace: a ChangeThread from one TCB to another. */
    void (*thread_trace)(uint32_t from_tcb, uint32_t to_tcb);
} run_loop_hooks;
void run_loop_set_hooks(const run_loop_hooks* hooks);

/* The slice hooks that belong to the run loop and the backend (backend entry, thread
 * mode, TCB save, switch escape, fibers, the pending BIOS return, and the interpreter's
 * execution markers unless `extra` names others), merged over `extra`
 * (the other services; may be null), installed with slice_set_hooks. */
void run_loop_install_slice_hooks(const slice_hooks* extra);

/* Tests: the escape record, the fiber table, the ring and the cached switches. */
void run_loop_reset(void);

#ifdef __cplusplus
}
#endif
#endif
