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
/* CAUSE bit 10 (0x400) = (I_STAT & I_MASK & 0x7FF) != 0, when the pointer is set. */
void irq_update_cause(void);
void irq_set_cause_pointer(uint32_t* cause);

uint32_t irq_stat(void);
uint32_t irq_mask(void);
/* new mask = ((value & lanes) | (I_MASK & ~lanes)) & 0x7FF, traced. */
void irq_write_mask(uint32_t value, uint32_t lanes, uint8_t width_bits);
/* Clears I_STAT and I_MASK (BIOS load). */
void irq_reset_registers(void);

#ifdef __cplusplus
}
#endif
#endif
