/*
 * Latches device interrupt lines in a status word and derives bit 10 of a CAUSE word held
 * elsewhere from status and mask; each setter here recomputes that bit, so it follows them.
 */
#include "core/irq.h"

#include "core/io.h"

namespace {

struct IrqState {
    uint32_t stat;
    uint32_t mask;
    uint32_t* cause;
};
IrqState irq;

}  // namespace

extern "C" {

void irq_update_cause(void) {
    if (!irq.cause) return;
    if (irq.stat & irq.mask & IRQ_LINES_MASK) *irq.cause |= 0x400u;
    else *irq.cause &= ~0x400u;
}

void irq_raise(uint32_t line, int32_t source) {
    (void)source;
    irq.stat |= 1u << line;
    irq_update_cause();
}

void irq_set_cause_pointer(uint32_t* cause) {
    irq.cause = cause;
    irq_update_cause();
}

uint32_t irq_stat(void) { return irq.stat; }
uint32_t irq_mask(void) { return irq.mask; }

void irq_write_mask(uint32_t value, uint32_t lanes, uint8_t width_bits) {
    (void)width_bits;
    // Bits outside lanes keep their value: mask 0x00F, value 0x700 and lanes 0xFF00 give 0x70F.
    irq.mask = ((value & lanes) | (irq.mask & ~lanes)) & IRQ_LINES_MASK;
    irq_update_cause();
}

void irq_reset_registers(void) {
    irq.stat = 0;
    irq.mask = 0;
    irq_update_cause();
}

}  // extern "C"
