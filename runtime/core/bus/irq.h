/* Interrupt lines and the interrupt controller's I_STAT and I_MASK. Devices raise
 * lines only through irq_raise. */
#ifndef MORVELANT_IRQ_H
#define MORVELANT_IRQ_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum irq_line {
    IRQ_VBLANK = 0, IRQ_GPU = 1, IRQ_CDROM = 2, IRQ_DMA = 3,
    IRQ_TIMER0 = 4, IRQ_TIMER1 = 5, IRQ_TIMER2 = 6,
    IRQ_SIO = 7, IRQ_SIO1 = 8, IRQ_SPU = 9, IRQ_LIGHTPEN = 10,
};
#define IRQ_LINES_MASK 0x7FFu

/* Sets the line in I_STAT and recomputes CAUSE bit 10. `source` is for traces. */
void irq_raise(uint32_t line, int32_t source);
/* The same with the event ring's detail given (irq_raise gives the line): the vblank
 * names its device number there, as its queue and dequeue events do. */
void irq_raise_detail(uint32_t line, int32_t source, uint32_t detail);
/* CAUSE bit 10 (0x400) = (I_STAT & I_MASK & 0x7FF) != 0, when the pointer is set. */
void irq_update_cause(void);
void irq_set_cause_pointer(uint32_t* cause);

uint32_t irq_stat(void);
uint32_t irq_mask(void);
/* new mask = ((value & lanes) | (I_MASK & ~lanes)) & 0x7FF, traced. */
void irq_write_mask(uint32_t value, uint32_t lanes, uint8_t width_bits);
/* Clears I_STAT and I_MASK (BIOS load). */
void irq_reset_registers(void);

/* I_STAT &= keep: a 0 bit acknowledges its line. Counts a vblank acknowledgement when
 * line 0 goes from 1 to 0, then recomputes CAUSE. */
void irq_acknowledge(uint32_t keep);
uint64_t irq_vblank_acks(void);
/* The acknowledgements made outside an interrupt handler: a guest polling for vblank. */
uint64_t irq_vblank_polled_acks(void);
/* Save-state restore of both registers (I_MASK keeps bits 0-10 only). */
void irq_restore_registers(uint32_t stat, uint32_t mask);

/* I_STAT and I_MASK as they stand, for inline readers (io_quiet.h); changed only
 * through the calls above. */
typedef struct irq_registers {
    uint32_t stat;
    uint32_t mask;
} irq_registers;
extern irq_registers irq_regs;

/* I_STAT & I_MASK, kept with CAUSE bit 10 (every change of either recomputes both). */
extern uint32_t irq_pending_lines;

/* Set by the interrupt delivery while a delivered handler runs; recorded in traces. */
extern int32_t irq_handler_active;

/* The I_MASK write trace. */
#define IRQ_MASK_TRACE_SIZE 4096u
typedef struct irq_mask_trace_entry {
    uint32_t old_mask;
    uint32_t new_mask;
    uint32_t func;          /* current_func at the write */
    uint32_t store_pc;      /* last_store_pc at the write */
    uint8_t width_bits;     /* 8, 16 or 32 */
    uint8_t sio_enabled;    /* bit 7 was clear and is now set */
    uint8_t sio_disabled;   /* bit 7 was set and is now clear */
    uint8_t in_handler;
} irq_mask_trace_entry;

typedef struct irq_mask_trace_counts {
    uint64_t writes;
    uint64_t enables;
    uint64_t disables;
    uint32_t index;         /* next slot, wraps at IRQ_MASK_TRACE_SIZE */
} irq_mask_trace_counts;

irq_mask_trace_counts irq_mask_trace_counters(void);
const irq_mask_trace_entry* irq_mask_trace(void);   /* IRQ_MASK_TRACE_SIZE entries */
void irq_mask_trace_reset(void);

#ifdef __cplusplus
}
#endif
#endif
