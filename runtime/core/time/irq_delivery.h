/* Guest interrupt delivery: the exception entry, the handler run nested under an
 * escape point, its exits, and the restore policy afterwards. */
#ifndef MORVELANT_IRQ_DELIVERY_H
#define MORVELANT_IRQ_DELIVERY_H
#include <stdint.h>

#include "core/cpu/cpu_state.h"

#ifdef __cplusplus
extern "C" {
#endif

enum irq_delivery_state_code {
    IRQ_DELIVERY_IDLE = 0,
    IRQ_DELIVERY_DELIVERING = 0x100,
    IRQ_DELIVERY_BLOCKED_IN_HANDLER = 0x201,
    IRQ_DELIVERY_HELD = 0x202,
    IRQ_DELIVERY_SR_DISABLED = 0x203,
    IRQ_DELIVERY_NOT_ENABLED = 0x204,
};

enum { IRQ_HOLD_SAME_PENDING = 8192, IRQ_HOLD_SHORT = 128, IRQ_RING_SIZE = 4096 };

/* One record of the delivery ring (its layout is read by the debug tools). */
typedef struct irq_ring_record {
    uint64_t seq;
    uint64_t cycle_entry;
    uint32_t frame;
    uint32_t istat;
    uint32_t imask;
    uint32_t sr;
    uint32_t diag_word;       /* guest word at 0x80079D44 */
    uint32_t cdrom_dma_active;
    uint32_t vblank_pending;  /* I_STAT & I_MASK & 1 at entry */
    uint32_t dma_nesting;
    uint32_t slice_target;
    uint32_t epc;
    uint32_t exit_pc;
    uint32_t exit_kind;
    uint32_t returned;        /* returned-to-EPC verdict */
    uint32_t restored;        /* registers-restored verdict */
    uint32_t r2_exit, r2_saved, r3_exit, r3_saved, r31_exit, r31_saved;
    uint32_t unwinds;
    uint32_t sp;
    uint32_t forced_kind;
    uint32_t reserved;
    uint64_t cycle_exit;
} irq_ring_record;

/* Runs the delivery of a pending interrupt (called by the slice's gate). */
void irq_deliver(cpu_state* cpu);

void irq_mark_forced_exit(void);
void irq_unwind_forced_exit(void);
void irq_leave_handler(void);
void irq_check_marked_exit(cpu_state* cpu);
int32_t irq_would_deliver(void);
/* Its answers by reason: 1 for a deferred switch or a deliverable interrupt; 0 for
 * nothing pending, SR's enables off, a hold after an exit, a refusal inside a handler. */
typedef struct irq_check_counts {
    uint64_t need_defer, need_delivery, skip_none, skip_sr, skip_cooldown, skip_nested;
} irq_check_counts;
void irq_check_counters(irq_check_counts* out);
void irq_reset_delivery_state(void);
void irq_init_delivery_state(void);
void irq_delivery_trace_print(const char* tag);
/* The delivery of the run loop's SYSCALL resume path: exit kind for the current handler. */
void irq_set_exit_kind(int32_t kind);
void irq_clear_exit_mark(void);

int32_t irq_in_handler(void);
int32_t irq_delivery_depth(void);
uint32_t irq_delivery_state(void);
uint32_t irq_epc_copy(void);
int32_t irq_exit_kind(void);
int32_t irq_exit_mark(void);
uint64_t irq_hold_until(void);
uint64_t irq_handler_entries(void);
/* Nested deliveries refused inside a handler, for every reason together. */
uint64_t irq_reentry_blocks(void);
/* When an exit taken on another fiber stored a status for the running handler fiber,
 * takes the handler's escape with it now (the fiber thread switch calls this when
 * control comes back); otherwise returns. */
void irq_take_handler_escape(void);
/* The newest ring record, null when none. */
const irq_ring_record* irq_ring_newest(void);
/* The ring's lifetime total and record `seq` (null when not held). */
uint64_t irq_ring_total(void);
const irq_ring_record* irq_ring_entry(uint64_t seq);
/* Handler exits by source: lines 0-10 of I_STAT & I_MASK at delivery, 11 when none was. */
#define IRQ_EXIT_SOURCES 12
typedef struct irq_exit_totals {
    uint64_t deliveries, exits, cycles;
    uint64_t count[IRQ_EXIT_SOURCES], line_cycles[IRQ_EXIT_SOURCES];
} irq_exit_totals;
void irq_exit_stats(irq_exit_totals* out);
void irq_delivery_stats(uint64_t* slices, uint64_t* deliveries, uint64_t* vblank_deliveries,
                        uint64_t* cdrom_deliveries, uint64_t* exits, uint64_t* handler_entries);

#ifdef __cplusplus
}
#endif
#endif
