/* Guest time: the one 64-bit cycle counter and the device event catch-up.
 * Devices are stepped in a fixed order (serial port, CD-ROM, DMA, root counters,
 * vblank position, SPU sample clock); the outside devices plug in here. */
#ifndef MORVELANT_SCHED_H
#define MORVELANT_SCHED_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum sched_device {
    SCHED_DEV_SIO,
    SCHED_DEV_CDROM,
    SCHED_DEV_DMA,
    SCHED_DEV_COUNT
} sched_device;

typedef struct sched_device_ops {
    /* Cycles until the device's next event that can raise an interrupt enabled in
     * `irq_mask` (all bits set: every event); 0xFFFFFFFF for none. */
    uint32_t (*next_event)(uint32_t irq_mask);
    /* Advance the device by n cycles. */
    void (*advance)(uint32_t cycles);
    /* Optional, serial port only: bytes exchanged so far, and non-zero while a
     * transfer or a device of either port is busy (vblanks wait for it). */
    uint32_t (*byte_count)(void);
    uint32_t (*transfer_active)(void);
    /* Optional, DMA only: 0 while an in-flight transfer is pending, else the same
     * bound as next_event with every bit set. */
    uint32_t (*idle_next_event)(void);
    /* Optional: cycles until stepping the device can change it, where that differs from
     * next_event with every bit set (a raised interrupt that waits for the guest's
     * acknowledge asks next_event for 0, but no step changes it). The catch-up's
     * stepping bounds use it; the interrupt horizons keep next_event. */
    uint32_t (*step_event)(void);
} sched_device_ops;

void sched_register_device(sched_device dev, const sched_device_ops* ops);
/* The registered table of a device (all null when none registered). */
const sched_device_ops* sched_device_table(sched_device dev);

#define SCHED_SCALE_ONE 0x10000u
#define SCHED_DEFERRED_MAX 64u
#define SCHED_DEADLINE_SPAN 0x4000u
#define SCHED_NO_EVENT 0xFFFFFFFFu

/* The scheduler's record. Plain fields: the inline charge below reads them. */
typedef struct sched_state_t {
    uint64_t counter;         /* guest cycles since power-on */
    uint64_t deadline;        /* due events run when the counter reaches it; 0 = at the next charge */
    uint32_t deferred;        /* single-cycle charges gathered and not yet added */
    uint32_t deferred_limit;  /* 1..64; 0 = not computed for the current deferred word */
    int32_t catch_up;         /* the due-event routine runs: charges only advance the counter */
    int32_t stepped;          /* exact stepping: every cycle ticks every device */
    int32_t replay_pass;      /* the interpreter replays a recorded stretch: devices stand still */
    uint32_t scale;           /* 16.16 multiplier of instruction charges; 0x10000 = 1.0 */
    uint16_t fraction;        /* fractional cycles carried between scaled charges */
    int32_t batching;         /* load-charge batching through the deferred word */
    int32_t idle_skip;        /* -1 unread, 1 on, 0 off */
    uint64_t last_catch_up;   /* where the next catch-up starts */
    int32_t replay_counter_active;
    uint64_t replay_saved_counter;
    int32_t count_catch_ups;
    uint64_t catch_ups;
    int32_t timing_restored;  /* one-shot: the loaded state restored the context's timing */
    /* Cycle probe: period (0 = off), callback and the next period boundary. */
    uint32_t probe_period;
    void (*probe)(uint64_t cycle, uint32_t passed, uint32_t period);
    uint64_t probe_boundary;
} sched_state_t;

extern sched_state_t sched_state;

void sched_add_cycles_slow(uint32_t cycles);
void sched_add_cycles_stepped(uint32_t cycles);
void sched_run_due_events(void);
void sched_set_next_deadline(void);

/* Charge n cycles, the deferred ones with them. The hottest routine of the runtime:
 * unless a special mode is on, two adds and a compare. */
static inline void sched_add_cycles(uint32_t cycles) {
    sched_state_t* s = &sched_state;
    uint32_t n;
    if (__builtin_expect(((uint32_t)s->stepped | (uint32_t)s->replay_pass) != 0 ||
                             cycles > 0xFFFFFFFFu - SCHED_DEFERRED_MAX, 0)) {
        sched_add_cycles_slow(cycles);
        return;
    }
    n = cycles + s->deferred;
    s->deferred = 0;
    s->deferred_limit = 0;
    s->counter += n;
    if (__builtin_expect(s->counter >= s->deadline, 0) && n && !s->catch_up) sched_run_due_events();
}

/* Counter plus deferred cycles: the time devices and reports read. */
uint64_t sched_now(void);
/* Inlined wherever used: large generated callers would otherwise call it. */
#if defined(__GNUC__) && !defined(__TINYC__)
__attribute__((always_inline))
#endif
static inline uint64_t sched_now_inline(void) { return sched_state.counter + sched_state.deferred; }
/* Every I/O access calls this first: devices are caught up to the exact cycle. */
void sched_flush_before_io(void);
/* The same before a GP0 word: the GPU is none of the catch-up's devices and reads only
 * the time of theirs, so while stepping them to now would pass no event and no DMA
 * transfer runs, their catch-up waits for the next access or deadline, which steps the
 * same cycles. */
void sched_flush_before_gp0(void);
/* The deferred path of the load-delay model and the interpreter. */
void sched_add_deferred(uint32_t cycles);
/* Adds the deferred cycles now. */
void sched_flush_deferred(void);
/* Clears the deferred word and charges it through the slow path (exact current cycle). */
void sched_fold_deferred(void);
/* One single-cycle instruction charge through the scale and the batching rules. */
void sched_charge_single_cycle(void);

/* Scaled count of n; the fraction advances; nothing is charged. */
uint32_t scale_cycles(uint32_t cycles);
/* The block charge of generated code: n through the scale. */
void add_scaled_cycles(uint32_t cycles);

/* Bounds over the device terms (each 0 becomes 1). */
uint32_t next_event_bound(void);
uint32_t next_irq_horizon(void);
uint32_t sched_idle_next_event(void);
/* Cycles until the next event that can raise an enabled interrupt. */
uint32_t sched_next_irq_event(void);

/* Guest clock divisor and the gates that hold it at 1. */
void sched_set_cycle_divisor(uint32_t divisor);
uint32_t sched_cycle_divisor(void);
uint32_t sched_effective_cycle_divisor(void);
void cycle_gate_hold(int32_t flag);
void cycle_gate_release(int32_t flag);
int32_t cycle_gate_add(uint32_t addr, uint32_t size, uint32_t mask, uint32_t expected);
void cycle_gate_clear(void);
void cycle_gate_set_reader(uint32_t (*reader)(uint32_t phys, uint32_t size));
void cycle_gate_poll(void);
/* Optional: while it answers non-zero, a release request is ignored (own-view shadow run). */
void cycle_gate_set_release_guard(int32_t (*shadow_run_active)(void));
typedef struct cycle_scale_state {
    uint16_t fraction;
    uint32_t release;
    uint32_t predicates_met;
} cycle_scale_state;
void cycle_scale_state_save(cycle_scale_state* out);
void cycle_scale_state_load(const cycle_scale_state* in);
/* Start-up: the game description's divisor, hold switch and batching, overridden by
 * PSX_GUEST_CYCLE_SCALE and PSX_GCS_BATCH; prints the timing line when the divisor is
 * not 1 (predicates are added before). */
void sched_configure_timing(uint32_t divisor, int32_t gated, int32_t batch);
/* The start-up line for a divisor other than 1 (empty when it is 1); returns its length. */
int sched_divisor_banner(char* buf, unsigned size);

void sched_reset(void);
void sched_reset_after_restore(cpu_state* cpu);
/* Called by the state loader when it restored the context's timing fields itself. */
void sched_note_timing_restored(void);
/* Optional: resets of other modules after a restore (idle-skip tracking, interpreter). */
void sched_set_restore_hook(void (*hook)(void));
void sched_read_step_mode(void);
/* The event granularity of native overlay code: 1 (conservative) steps every cycle while
 * it runs, 0 (normal) charges as all other code does. */
extern int32_t sched_native_event_granularity;
void sched_set_stepped(int32_t on);
void sched_set_replay_pass(int32_t on);
int32_t sched_replay_counter_begin(uint64_t cycle);
uint64_t sched_replay_counter_end(void);
void sched_set_cycle_probe(uint32_t period, void (*probe)(uint64_t, uint32_t, uint32_t));
void sched_set_batching(int32_t on);
void sched_set_catch_up_counting(int32_t on);

/* Branch checkpoints and the yield test. */
int32_t sched_checkpoint(cpu_state* cpu, uint32_t target);
int32_t sched_checkpoint_game(cpu_state* cpu, uint32_t target);
void sched_checkpoint_dispatch(cpu_state* cpu, uint32_t pc);
int32_t sched_yield_test(cpu_state* cpu, uint32_t target);
uint32_t sched_slice_pc(void);
void sched_set_slice_pc(uint32_t pc);
uint64_t sched_last_yield_cycle(void);
int32_t sched_is_last_yield(uint32_t pc);
void sched_slice_stats(uint64_t* slices, uint64_t* skips, uint32_t* slice_counter,
                       uint32_t* last_pc, uint32_t* last_yield_pc, uint64_t* last_yield_cycle);
/* Idle-skip switch (-1 unread: read PSX_IDLE_SKIP lazily) and what the idle-loop skip sets. */
void sched_set_idle_skip(int32_t value);
int32_t sched_idle_skip_enabled(void);
void sched_set_idle_skip_armed(int32_t armed);
void sched_set_audited_site_mask(uint64_t mask);
/* Cycle, bus store count and I/O access count at the last yield (idle-loop detection). */
void sched_yield_snapshot(uint64_t* cycle, uint64_t* stores, uint64_t* io_accesses);

#ifdef __cplusplus
}
#endif
#endif
