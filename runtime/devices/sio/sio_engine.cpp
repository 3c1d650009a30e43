// The byte-transfer engine in guest time: a byte shifts for 1088 cycles, is exchanged
// with the device at the end of the shift, and the device's ACK pulse ends 170 cycles
// later. Also the routing of each exchanged byte to the pad or the card.
#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "core/time/event_ring.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_state.h"

namespace {

constexpr uint32_t kNoEvent = 0xFFFFFFFFu;

void raise_line(int32_t tag) {
    sio.irq_count++;
    const uint32_t before = irq_stat();
    irq_raise(IRQ_SIO, tag);
    debug_event_ring_tap_value(EVENT_DEQ, EVENT_DEV_SIO, uint32_t(tag));
    sio_trace_irq(before);
}

void shift_end() {
    const uint8_t byte = sio.shift_byte;
    sio_exchange_byte(byte);
    sio.shift_active = 0;
    sio_note_ack_context(sio.active_device == SIO_DEVICE_CARD ? 1 : 2);
    if (sio.exchange_ack) {
        sio.ack_active = 1;
        sio.ack_remaining = SIO_ACK_CYCLES;
        sio.ack_irq_pending = sio.shift_ack_irq;
    }
    // The ACK shows only when its pulse ends.
    sio.stat &= ~SIO_STAT_ACK_LEVEL;
    if (sio.tx_buffered) {
        sio.shift_byte = sio.tx_buffer_byte;
        sio.shift_ack_irq = sio.tx_buffer_ack_irq;
        sio.shift_remaining = SIO_BYTE_CYCLES;
        sio.shift_active = 1;
        sio.tx_buffered = 0;
        sio.tx_buffer_byte = 0;
        sio.tx_buffer_ack_irq = 0;
        sio.bus_byte_index++;
        sio.stat |= SIO_STAT_RX_READY | SIO_STAT_TX_DONE;
        sio.tx_buffer_promoted++;
        if (sio.bus_owner == SIO_OWNER_CARD) sio.tx_buffer_promoted_during_card++;
    } else {
        sio.stat |= SIO_STAT_ANSWERED;
        if (!sio.ack_active) sio.timing_active = 0;
    }
    if (byte == 0x01 && sio.card.state >= 10 && sio.card.state <= 12) sio.pad_byte_processed_in_card_data++;
}

void ack_end() {
    sio.ack_active = 0;
    sio.stat |= SIO_STAT_ACK_LEVEL;
    sio.ack_level_reads = 2;
    if (!sio.ack_irq_pending && !(sio.ctrl & SIO_CTRL_ACK_IRQ)) return;
    sio.stat |= SIO_STAT_IRQ;
    sio.ack_irq_pending = 0;
    raise_line(0);
    sio_trace_card_ack();
    if (!sio.shift_active && !sio.tx_buffered && !sio.ack_active) sio.timing_active = 0;
}

// Consumes `cycles`, firing the shift end and the ACK end that fall inside them in time
// order; an end already due fires first, and on a tie the shift end comes first.
void step(int64_t cycles) {
    for (;;) {
        const bool shift_due = sio.shift_active && sio.shift_remaining <= 0;
        const bool ack_due = sio.ack_active && sio.ack_remaining <= 0;
        if (cycles <= 0 && !shift_due && !ack_due) break;
        enum { kNone, kShift, kAck } event = kNone;
        int64_t distance = cycles;
        if (shift_due) {
            event = kShift;
            distance = 0;
        } else if (ack_due) {
            event = kAck;
            distance = 0;
        } else {
            if (sio.shift_active && sio.shift_remaining <= cycles) {
                event = kShift;
                distance = sio.shift_remaining;
            }
            if (sio.ack_active && (sio.ack_remaining < distance || (sio.ack_remaining == distance && event == kNone))) {
                event = kAck;
                distance = sio.ack_remaining;
            }
        }
        if (sio.shift_active) sio.shift_remaining -= static_cast<int32_t>(distance);
        if (sio.ack_active) sio.ack_remaining -= static_cast<int32_t>(distance);
        if (event == kNone) break;
        if (event == kShift) shift_end();
        else ack_end();
        cycles -= distance;
    }
}

// A countdown of register accesses from an older timing model; only a loaded state
// can bring one in.
void count_down_access_irq() {
    if (!sio.sio_irq_pending || sio.sio_irq_countdown <= 0) return;
    if (--sio.sio_irq_countdown != 0) return;
    sio.stat |= SIO_STAT_IRQ | SIO_STAT_ACK_LEVEL | SIO_STAT_IDLE;
    sio.sio_irq_pending = 0;
    sio.ack_level_reads = 2;
    raise_line(1);
}

bool card_busy() { return sio.card.state != 0; }

uint32_t ctrl_port() { return (sio.ctrl & SIO_CTRL_PORT) ? 1u : 0u; }

void nobody_answers() {
    sio.stat |= SIO_STAT_IDLE;
    sio.rx_data = 0xFF;
}

// The card protocol takes the byte; the open capture records it.
void to_card(uint8_t byte) {
    const uint32_t state_before = sio.card.state;
    sio_card_protocol(byte);
    sio_capture_byte(byte, state_before);
}

void to_pad(uint8_t byte) {
    sio.active_device = SIO_DEVICE_PAD;
    sio_pad_protocol(byte);
}

// A first byte other than 0x01 while no device is active: the port's card, if any.
void route_to_card(uint8_t byte) {
    sio_card_context_load(sio.port);
    if (byte == 0x81) {
        if (card_busy()) {
            sio.mc_aborts++;
            sio.mc_abort_state = sio.card.state;
            sio.mc_abort_ctrl = sio.ctrl;
            sio_capture_close(SIO_CAPTURE_ABORT_RESELECT, sio.card.state);
            sio.card.state = 0;
        }
        sio.mc_probes++;
        sio.active_device = SIO_DEVICE_CARD;
        sio.card_slot = sio.port;
        sio.mc_last_caller = current_func;
        sio_capture_open();
        to_card(byte);
    } else if (card_busy() && sio.card_slot == sio.port) {
        // A transaction parked when the bus turned to the pad resumes where it stopped.
        sio.active_device = SIO_DEVICE_CARD;
        sio_capture_open();
        to_card(byte);
    } else {
        if (card_busy()) sio_capture_close(SIO_CAPTURE_ABORT_SLOT, sio.card.state);
        sio.card.state = 0;
        nobody_answers();
    }
}

}  // namespace

extern "C" {

void sio_answer(uint8_t byte, int ack) {
    sio.rx_data = byte;
    sio.stat |= SIO_STAT_ANSWERED | (ack ? SIO_STAT_ACK_LEVEL : 0u);
    sio.exchange_ack = ack ? 1u : 0u;
}

void sio_note_ack_context(uint8_t device) {
    sio.ack_device = device;
    sio.ack_port = static_cast<uint8_t>(sio.port);
    sio.ack_delay = SIO_ACK_CYCLES;
    sio.ack_card_state = static_cast<uint8_t>(sio.card.state);
    sio.ack_byte_seq = sio.byte_seq;
}

void sio_exchange_byte(uint8_t byte) {
    sio.exchange_ack = 0;
    sio_trace_byte_begin();
    switch (sio.active_device) {
    case SIO_DEVICE_NONE:
        sio.port = ctrl_port();
        if (byte == 0x01) {
            if (card_busy()) sio_card_park();
            to_pad(byte);
        } else {
            route_to_card(byte);
        }
        break;
    case SIO_DEVICE_PAD: sio_pad_protocol(byte); break;
    default:
        if (card_busy() || byte == 0x81) {
            if (!card_busy()) sio_capture_open();
            to_card(byte);
        } else {
            // The card finished its command: the bus is free for the pad.
            sio.active_device = SIO_DEVICE_NONE;
            sio.port = ctrl_port();
            if (byte == 0x01) to_pad(byte);
            else nobody_answers();
        }
        break;
    }
    sio_trace_byte_end(byte);
    sio.byte_seq++;
}

void sio_update(int32_t cycles) {
    if (cycles > 0) step(cycles);
    count_down_access_irq();
}

void sio_advance(uint32_t cycles) {
    if (cycles == 0 || !sio.timing_active) return;
    step(cycles);
}

uint32_t sio_next_event(uint32_t mask) {
    if (!(mask & (1u << IRQ_SIO))) return kNoEvent;
    uint32_t next = kNoEvent;
    auto consider = [&next](bool pending, int32_t remaining) {
        if (pending && remaining > 0 && static_cast<uint32_t>(remaining) < next) next = static_cast<uint32_t>(remaining);
    };
    consider(sio.sio_irq_pending, sio.sio_irq_countdown);
    if (sio.timing_active) {
        consider(sio.ack_active, sio.ack_remaining);
        consider(sio.shift_active, sio.shift_remaining);
    }
    return next;
}

}  // extern "C"
