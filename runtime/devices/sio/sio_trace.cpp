// The port's trace rings: every exchanged byte, every interrupt 7, the memory-card trace
// (armed by the first card select the guest makes with the port selected) and the card
// transaction captures, written at their total modulo their size and never cleared. The
// two large rings of every byte and every interrupt are allocated at their first record
// (a ring that could not be allocated drops records); the others are fixed arrays.
#include <algorithm>
#include <cstdlib>

#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/cpu/cpu_state.h"
#include "core/report/report_sources.h"
#include "core/time/sched.h"
#include "devices/sio/sio_state.h"

namespace {

constexpr uint32_t kCounterAddress = 0x00007514;

// N must be a power of two, because the mask N - 1 stands in for the modulo: with N = 8, record
// number 10 lands in slot 2. next() hands out the slot with its old contents still in it, so the
// caller has to overwrite them.
template <typename T, uint32_t N>
struct Ring {
    T records[N];
    uint64_t total;
    T& next() { return records[total++ & (N - 1)]; }
    const T* read(uint32_t* index, uint64_t* count) const {
        // This is the slot the next record will take: the oldest record once total has reached N,
        // and before that simply the number of records.
        if (index) *index = uint32_t(total & (N - 1));
        if (count) *count = total;
        return records;
    }
};

template <typename T, uint32_t N>
struct LazyRing {
    T* records;
    uint64_t total;
    T& next() {
        // Shared scratch record for a failed allocation, so callers can write through the
        // reference without a check. total stays put in that case, and the allocation is tried
        // again at the next record.
        static T dropped;
        if (!records) records = static_cast<T*>(std::calloc(N, sizeof(T)));
        return records ? records[total++ & (N - 1)] : dropped;
    }
    // Null until the first record.
    const T* read(uint32_t* index, uint64_t* count) const {
        if (index) *index = uint32_t(total & (N - 1));
        if (count) *count = total;
        return records;
    }
};

LazyRing<sio_byte_record, SIO_BYTE_RING> bytes;
LazyRing<sio_irq_record, SIO_IRQ_RING> irqs;
Ring<sio_card_trace_record, SIO_CARD_TRACE_RING> card_trace;
Ring<sio_card_capture, SIO_CAPTURE_RING> captures;
bool armed;
bool capture_open;
sio_card_capture capture;

// What the byte being exchanged started from.
struct {
    uint8_t card_state, device;
    // Counter values rather than flags: a difference after the exchange shows that this very byte
    // caused an abort or an ACK.
    uint64_t aborts, acks;
} before;

uint8_t guest_counter() { return mem_ram()[kCounterAddress]; }

uint32_t guest_status_register() {
    const cpu_state* cpu = report_cpu();
    return cpu ? cpu->cop0[COP0_SR] : 0;
}

void card_event(uint8_t kind, uint8_t byte, uint32_t imask) {
    if (!armed) return;
    sio_card_trace_record& r = card_trace.next();
    r = {kind, byte, uint16_t(imask & 0x7FF), last_store_pc, current_func, sio.ctrl, sio.stat, sio.card.state,
         sched_now()};
}

}  // namespace

extern "C" {

void sio_trace_tx(uint8_t byte) {
    // Arming comes before the event below, so the select that arms the trace is also its first
    // record.
    if (byte == 0x81 && (sio.ctrl & SIO_CTRL_SELECT)) armed = true;
    if (byte == 0x52 || byte == 0x53 || byte == 0x57 || byte == 0x81) card_event(SIO_TRACE_TX, byte, irq_mask());
}

void sio_trace_byte_begin(void) {
    before = {uint8_t(sio.card.state), uint8_t(sio.active_device), sio.mc_aborts, sio.mc_acks};
}

void sio_trace_byte_end(uint8_t tx) {
    // The slot is reused and filled field by field, so a field added to the record must be
    // assigned here too, or it keeps the value of an older byte.
    sio_byte_record& r = bytes.next();
    r.seq = sio.byte_seq;
    r.tx = tx;
    r.rx = sio.rx_data;
    r.mc_pre = before.card_state;
    r.mc_post = uint8_t(sio.card.state);
    r.dev_pre = before.device;
    r.dev_post = uint8_t(sio.active_device);
    r.ctrl = sio.ctrl;
    r.func = current_func;
    r.abort = sio.mc_aborts != before.aborts;
    // Clamped before narrowing: a countdown of 300 is stored as 255 instead of wrapping to 44, and
    // a negative one as 0.
    r.irq_cd = uint8_t(std::clamp<int32_t>(sio.sio_irq_countdown, 0, 255));
    r.in_exc = irq_handler_active != 0;
    r.ctr = guest_counter();
    r.sr = guest_status_register();
    r.slot0 = uint8_t(sio.card_slots[0].state);
    r.slot1 = uint8_t(sio.card_slots[1].state);
}

void sio_trace_irq(uint32_t i_stat_before) {
    sio_irq_record& r = irqs.next();
    // next() has already advanced total, so total - 1 is this record's own number, starting at 0.
    r = {uint32_t(irqs.total - 1), sio.ack_byte_seq, i_stat_before, irq_stat(), sio.ack_card_state,
         sio.active_device, sio.ctrl, current_func, guest_counter(), sio.ack_device, sio.ack_port, sio.ack_delay};
}

void sio_trace_card_ack(void) {
    if (sio.ack_device != 1 && sio.active_device != SIO_DEVICE_CARD) return;  // 1: card context
    card_event(SIO_TRACE_CARD_ACK, 0, irq_mask());
}

void sio_note_imask_change(uint32_t old_mask, uint32_t new_mask) {
    const uint32_t bit = 1u << IRQ_SIO;
    // The XOR leaves only changed bits, so a mask write that touches other interrupt lines alone
    // records nothing.
    if (!((old_mask ^ new_mask) & bit)) return;
    card_event((new_mask & bit) ? SIO_TRACE_B7_SET : SIO_TRACE_B7_CLEAR, 0, new_mask);
}

void sio_capture_open(void) {
    if (capture_open) return;
    capture = sio_card_capture{};
    // Only a close advances total, so this is the number the capture will have in the ring; a
    // discarded capture leaves its number to the next one.
    capture.txn_seq = uint32_t(captures.total);
    capture.start_byte_seq = capture.end_byte_seq = sio.byte_seq;
    capture.start_func = current_func;
    capture.slot = uint8_t(sio.card_slot);
    // Marks the sector as not yet known, since 0 is a sector number too.
    capture.sector = 0xFFFF;
    capture_open = true;
}

void sio_capture_discard(void) { capture_open = false; }

void sio_capture_close(uint8_t reason, uint32_t terminal_state) {
    // Makes a second close harmless, so one transaction yields at most one record.
    if (!capture_open) return;
    capture.end_func = current_func;
    capture.terminal_state = uint8_t(terminal_state);
    capture.end_reason = reason;
    captures.next() = capture;
    capture_open = false;
    // A read command given up right after its command byte is how the guest probes a
    // card; from the first one on, the card trace records.
    if (reason == SIO_CAPTURE_ABORT_OTHER && capture.bytes == 3 && capture.tx[0] == 0x81 && capture.tx[1] == 0x52) {
        armed = true;
        card_event(SIO_TRACE_PROBE_ABORT, 0x52, irq_mask());
    }
}

void sio_capture_byte(uint8_t tx, uint32_t state_before) {
    if (!capture_open) return;
    // Bytes beyond the arrays are still counted, so bytes can exceed what tx and rx hold; the
    // count itself stops at 0xFFFF.
    if (capture.bytes < SIO_CAPTURE_BYTES) {
        capture.tx[capture.bytes] = tx;
        capture.rx[capture.bytes] = sio.rx_data;
    }
    if (capture.bytes < 0xFFFF) capture.bytes++;
    capture.end_byte_seq = sio.byte_seq;
    if (!capture.cmd) capture.cmd = sio.card.cmd;
    if (capture.sector == 0xFFFF && sio.card.state >= 6) capture.sector = sio.card.sector;
    // Relies on sio_trace_byte_begin having run before this byte reached the card protocol;
    // otherwise the comparison is against an earlier byte.
    if (sio.mc_acks != before.acks) capture.acks++;
    // Only a fall from a nonzero state to 0 ends the capture, and the byte causing it is already
    // counted. Falling from 18 gives success, from 1 a bad command, from 7 another abort.
    if (sio.card.state != 0 || state_before == 0) return;
    const bool done = state_before == 12 || state_before == 18 || state_before == 22;
    sio_capture_close(state_before == 1 ? SIO_CAPTURE_ABORT_BAD_CMD
                      : done            ? SIO_CAPTURE_SUCCESS
                                        : SIO_CAPTURE_ABORT_OTHER,
                      state_before);
}

const sio_byte_record* sio_byte_history(uint32_t* index, uint64_t* total) { return bytes.read(index, total); }
const sio_irq_record* sio_irq_history(uint32_t* index, uint64_t* total) { return irqs.read(index, total); }
const sio_card_trace_record* sio_card_trace_ring(uint32_t* index, uint64_t* total) {
    return card_trace.read(index, total);
}
uint32_t sio_card_trace_armed(void) { return armed ? 1 : 0; }
uint32_t sio_card_trace_capacity(void) { return SIO_CARD_TRACE_RING; }
const sio_card_capture* sio_card_capture_ring(uint32_t* index, uint64_t* total, uint32_t* open) {
    if (open) *open = capture_open ? 1 : 0;
    return captures.read(index, total);
}
// Points at the live capture, which changes with each byte and is overwritten by the next open;
// the ring holds closed captures only.
const sio_card_capture* sio_card_capture_current(void) { return capture_open ? &capture : nullptr; }

}  // extern "C"
