// I_STAT and I_MASK, the CAUSE pending bit, and the trace of I_MASK writes (the serial
// port's interrupt line being enabled and disabled is what the trace is read for).
#include "core/bus/irq.h"
#include "core/dispatch/parity_trace.h"
#include "core/time/event_ring.h"

#include "core/bus/io.h"
#include "core/cpu/cpu_state.h"

namespace {

// Holds the guest's interrupt status and mask and derives the pending lines and the CAUSE bit from
// them. Raising, acknowledging, mask writes, reset and restore each change irq_regs and then
// finish through irq_update_cause, which keeps the derived values in step. Guest mask writes are
// also logged in a ring and reported to the serial port. irq_regs is global because the inline
// quiet reads take it directly.
constexpr uint32_t kCausePending = 0x400u;
constexpr uint32_t kSioBit = 1u << IRQ_SIO;

struct IrqState {
    uint32_t* cause;
    uint64_t vblank_acks;
    uint64_t vblank_polled_acks;  // outside every interrupt handler
    irq_mask_trace_counts trace_counts;
    irq_mask_trace_entry trace[IRQ_MASK_TRACE_SIZE];
};
IrqState irq;

}  // namespace

extern "C" {

int32_t irq_handler_active;
uint32_t irq_pending_lines;
irq_registers irq_regs;

void irq_update_cause(void) {
    irq_pending_lines = irq_regs.stat & irq_regs.mask;
    // The pending lines are kept current even before a CAUSE word has been attached.
    if (!irq.cause) return;
    if (irq_regs.stat & irq_regs.mask & IRQ_LINES_MASK) *irq.cause |= kCausePending;
    else *irq.cause &= ~kCausePending;
}

void irq_raise_detail(uint32_t line, int32_t source, uint32_t detail) {
    irq_regs.stat |= 1u << line;
    irq_update_cause();
    debug_event_ring_tap_value(EVENT_ISTAT_RAISE, detail, uint32_t(source));
    if (device_event_trace_armed_flag) debug_irq_parity_note(line, uint32_t(source));
}

void irq_raise(uint32_t line, int32_t source) { irq_raise_detail(line, source, line); }

void irq_set_cause_pointer(uint32_t* cause) {
    irq.cause = cause;
    // A newly attached word takes on the current pending state at once.
    irq_update_cause();
}

uint32_t irq_stat(void) { return irq_regs.stat; }
uint32_t irq_mask(void) { return irq_regs.mask; }

void irq_acknowledge(uint32_t keep) {
    const uint32_t old = irq_regs.stat;
    irq_regs.stat &= keep;
    if ((old & 1u) && !(irq_regs.stat & 1u)) {
        ++irq.vblank_acks;
        if (!irq_handler_active) ++irq.vblank_polled_acks;
    }
    irq_update_cause();
}

uint64_t irq_vblank_acks(void) { return irq.vblank_acks; }
uint64_t irq_vblank_polled_acks(void) { return irq.vblank_polled_acks; }

void irq_write_mask(uint32_t value, uint32_t lanes, uint8_t width_bits) {
    const uint32_t old = irq_regs.mask;
    // Lanes outside the write keep their old bits: old 0x09 with value 0x100 and lanes 0xFF00
    // gives 0x109 before the trim to existing lines.
    irq_regs.mask = ((value & lanes) | (old & ~lanes)) & IRQ_LINES_MASK;
    irq_mask_trace_counts& c = irq.trace_counts;
    // The index names the next slot, so once the ring is full the oldest entry is overwritten.
    irq_mask_trace_entry& e = irq.trace[c.index];
    e.old_mask = old;
    e.new_mask = irq_regs.mask;
    e.func = current_func;
    e.store_pc = last_store_pc;
    e.width_bits = width_bits;
    e.sio_enabled = !(old & kSioBit) && (irq_regs.mask & kSioBit);
    e.sio_disabled = (old & kSioBit) && !(irq_regs.mask & kSioBit);
    e.in_handler = irq_handler_active != 0;
    ++c.writes;
    c.enables += e.sio_enabled;
    c.disables += e.sio_disabled;
    c.index = (c.index + 1) % IRQ_MASK_TRACE_SIZE;
    // Runs on every mask write, even one that changes nothing, and after the new mask is stored.
    if (const auto notify = io_device_table(IO_DEV_SIO)->mask_changed) notify(old, irq_regs.mask);
    irq_update_cause();
}

void irq_reset_registers(void) {
    irq_regs.stat = 0;
    irq_regs.mask = 0;
    irq_update_cause();
}

// Bypasses the trace and the serial port's callback, unlike a guest write.
void irq_restore_registers(uint32_t stat, uint32_t mask) {
    irq_regs.stat = stat;
    irq_regs.mask = mask & IRQ_LINES_MASK;
    irq_update_cause();
}

irq_mask_trace_counts irq_mask_trace_counters(void) { return irq.trace_counts; }
const irq_mask_trace_entry* irq_mask_trace(void) { return irq.trace; }
void irq_mask_trace_reset(void) {
    irq.trace_counts = irq_mask_trace_counts{};
    for (auto& e : irq.trace) e = irq_mask_trace_entry{};
}

}  // extern "C"
