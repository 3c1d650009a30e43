// Serial port registers, the TX path and the CTRL bits (select, reset, acknowledge).
#include <cstdlib>
#include <cstring>

#include "core/bus/io.h"
#include "core/time/debug_poll.h"
#include "core/time/event_ring.h"
#include "core/time/sched.h"
#include "devices/sio/card_log.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_state.h"

// Holds the one sio object that the engine and the device protocols share, and turns guest
// register accesses into changes of it. A DATA write starts a shift, waits in a one-byte buffer
// or, with a switch on, is exchanged with the pad at once; the engine finishes timed bytes later
// through sio_advance. A CTRL write can acknowledge, select, reset or deselect, and the last two
// drop a byte in flight. sio_init must run first, since it sets the idle state and then registers
// the handlers through which the I/O bus and the scheduler reach the port.
sio_state sio;

namespace {

// Forgets the shift, the waiting byte and the ACK pulse, so no interrupt follows from them. The
// caller sets stat. keep_bus holds on to the owner and byte index while the same selection goes
// on.
void clear_engine(bool keep_bus) {
    sio.shift_active = 0;
    sio.shift_remaining = 0;
    sio.shift_byte = 0;
    sio.shift_ack_irq = 0;
    sio.tx_buffered = 0;
    sio.tx_buffer_byte = 0;
    sio.tx_buffer_ack_irq = 0;
    sio.ack_active = 0;
    sio.ack_remaining = 0;
    sio.ack_irq_pending = 0;
    if (!keep_bus) {
        sio.bus_owner = SIO_OWNER_NONE;
        sio.bus_byte_index = 0;
    }
    sio.timing_active = 0;
}

bool engine_busy() { return sio.shift_active || sio.tx_buffered || sio.ack_active; }

uint32_t ack_irq_enabled() { return (sio.ctrl & SIO_CTRL_ACK_IRQ) ? 1u : 0u; }

void count_card_abort(uint32_t ctrl) {
    sio.mc_aborts++;
    sio.mc_abort_state = sio.card.state;
    sio.mc_abort_ctrl = ctrl;
}

// Pad bytes may be answered at once instead of after the byte time (a switch for games
// whose pad code reads RX right after writing TX); the interrupt still comes on time.
bool sync_rx_takes(uint8_t byte) {
    // The environment is read at the first byte that gets here; later changes to the variable have
    // no effect. Only the first character counts, so 10 also turns the switch on.
    if (!sio.sync_rx_checked) {
        sio.sync_rx_checked = 1;
        const char* value = std::getenv("PSX_SIO_PAD_SYNC_RX");
        sio.sync_rx_on = value && value[0] == '1';
    }
    // While a card is active, 0x01 may be card data, so the test for it below must not see such a
    // byte.
    if (!sio.sync_rx_on || sio.active_device == SIO_DEVICE_CARD) return false;
    return sio.active_device == SIO_DEVICE_PAD || sio.bus_owner == SIO_OWNER_PAD || byte == 0x01;
}

void sync_rx_exchange(uint8_t byte) {
    sio.bus_byte_index++;
    clear_engine(true);
    sio.bus_owner = SIO_OWNER_PAD;
    const uint16_t stat_before = sio.stat;
    sio_exchange_byte(byte);

    // The row is chosen after the exchange, because that sets active_device: an opening 0x01
    // counts as pad, not as none.
    sio_sync_counts& stats = sio.sync_stats[sio.active_device == SIO_DEVICE_CARD  ? 0
                                           : sio.active_device == SIO_DEVICE_PAD ? 1
                                                                                 : 2];
    stats.total++;
    if (sio.exchange_ack && ack_irq_enabled()) {
        sio.stat &= ~(SIO_STAT_ACK_LEVEL | SIO_STAT_TX_DONE | SIO_STAT_TX_READY);
        sio.ack_active = 1;
        sio.ack_remaining = SIO_SYNC_ACK_CYCLES;
        debug_event_ring_tap_value(EVENT_ENQ, EVENT_DEV_SIO, SIO_SYNC_ACK_CYCLES);
        // Set now, so the interrupt comes even if the guest turns its enable off before the pulse
        // ends.
        sio.ack_irq_pending = 1;
        sio.timing_active = 1;
        sio_note_ack_context(SIO_DEVICE_PAD);
        stats.ack_scheduled++;
    } else {
        // An ACK asked for shows as the level at once, without an interrupt.
        sio.stat |= SIO_STAT_IDLE;
        if (!sio.exchange_ack) stats.no_ack++;
        else stats.ack_no_irq_enable++;
    }
    if (sio.active_device == SIO_DEVICE_CARD) sio.sync_card_countdown = sio.sio_irq_countdown;
    stats.last_ctrl = sio.ctrl;
    stats.stat_before = stat_before;
    stats.stat_after = sio.stat;
}

void write_tx(uint8_t byte) {
    sio.tx_writes++;
    sio.tx_data = byte;
    sio.last_ctrl_on_tx = sio.ctrl;
    sio_trace_tx(byte);
    if (!(sio.ctrl & SIO_CTRL_TXEN)) {
        sio.tx_gated++;
        return;
    }
    if (sync_rx_takes(byte)) {
        sync_rx_exchange(byte);
        return;
    }
    if (sio.bus_byte_index == 0)
        sio.bus_owner = byte == 0x81 ? SIO_OWNER_CARD : byte == 0x01 ? SIO_OWNER_PAD : SIO_OWNER_OTHER;
    sio.bus_byte_index++;
    if (!sio.shift_active) {
        sio.shift_byte = byte;
        // The enable is sampled at the write and travels with the byte, so clearing it in CTRL
        // during the shift does not cancel the interrupt.
        sio.shift_ack_irq = ack_irq_enabled();
        sio.stat &= ~(SIO_STAT_TX_READY | SIO_STAT_TX_DONE);
        sio.shift_active = 1;
        sio.shift_remaining = SIO_BYTE_CYCLES;
        sio.timing_active = 1;
    } else if (!sio.tx_buffered) {
        // One byte can wait behind the one shifting; shift_end moves it on. A third written before
        // then is counted as dropped and never sent.
        sio.tx_buffer_byte = byte;
        sio.tx_buffer_ack_irq = ack_irq_enabled();
        sio.stat &= ~SIO_STAT_TX_DONE;
        sio.tx_buffered = 1;
        sio.tx_writes_buffered++;
    } else {
        sio.tx_writes_dropped_busy++;
    }
}

void write_ctrl(uint16_t value) {
    const uint16_t old = sio.ctrl;
    sio.ctrl = value;
    if (value & SIO_CTRL_ACK) {
        sio.ack_level_reads = 0;
        sio.stat &= ~(SIO_STAT_ACK_LEVEL | SIO_STAT_IRQ);
    }
    if (value & SIO_CTRL_RESET) {
        // Both records need the state the card had before the reset, so they come ahead of
        // sio_card_reset.
        if (sio.card.state != 0) count_card_abort(value);
        sio_capture_close(SIO_CAPTURE_ABORT_RESET, sio.card.state);
        sio.mode = sio.ctrl = sio.baud = 0;
        sio.stat = SIO_STAT_IDLE;
        sio_pad_end_transaction();
        sio_card_reset();
        sio.active_device = SIO_DEVICE_NONE;
        sio.sio_irq_pending = 0;
        sio.sio_irq_countdown = 0;
        sio.ack_level_reads = 0;
        clear_engine(false);
    }
    // Read again because a reset zeroes CTRL: if the port was selected, a write of RESET with
    // SELECT ends below as a deselect, never as a new select.
    const uint16_t now = sio.ctrl;
    if (!(old & SIO_CTRL_SELECT) && (now & SIO_CTRL_SELECT)) {
        sio.bus_owner = SIO_OWNER_NONE;
        sio.bus_byte_index = 0;
    }
    if ((old & SIO_CTRL_TXEN) && !(now & SIO_CTRL_TXEN) && engine_busy()) {
        // The byte in flight is lost and no interrupt follows.
        clear_engine((now & SIO_CTRL_SELECT) != 0);
        sio.stat |= SIO_STAT_IDLE;
    }
    if ((old & SIO_CTRL_SELECT) && !(now & SIO_CTRL_SELECT)) {
        // Runs ahead of sio_card_deselect so the capture closes with the state the card had when
        // cut off.
        if (sio.active_device == SIO_DEVICE_CARD && sio.card.state != 0)
            sio_capture_close(SIO_CAPTURE_ABORT_OTHER, sio.card.state);
        sio_card_deselect();
        sio.stat |= SIO_STAT_IDLE;
        sio_pad_end_transaction();
        sio.active_device = SIO_DEVICE_NONE;
        clear_engine(false);
    }
}

void count_access() {
    // Every 1024th access gives pending debug commands their turn.
    if (++sio.accesses % 1024 == 0) debug_poll();
}

}  // namespace

extern "C" {

void sio_init(void) {
    card_log_install();
    sio.tx_data = 0;
    sio.rx_data = 0xFF;
    sio.stat = SIO_STAT_IDLE;
    sio.mode = sio.ctrl = sio.baud = 0;
    clear_engine(false);
    sio.active_device = SIO_DEVICE_NONE;
    sio.port = 0;
    sio.ack_level_reads = 0;
    sio.sio_irq_pending = 0;
    sio.sio_irq_countdown = 0;
    sio.exchange_ack = 0;
    sio_capture_discard();
    sio_pad_reset_ports();
    sio_card_reset_all();

    static const io_device_ops io_ops = {sio_read, sio_write, nullptr, nullptr, sio_update,
                                         sio_note_imask_change};
    io_register_device(IO_DEV_SIO, &io_ops);
    // update(0) only counts down an access countdown, which a pending interrupt of a
    // loaded state brings.
    io_set_sio_update_armed(&sio.sio_irq_pending);
    sched_device_ops sched_ops{};
    sched_ops.next_event = sio_next_event;
    sched_ops.advance = sio_advance;
    sched_ops.byte_count = sio_byte_count;
    sched_ops.transfer_active = sio_transfer_active;
    sched_register_device(SCHED_DEV_SIO, &sched_ops);
}

uint32_t sio_read(uint32_t address) {
    count_access();
    // Counts the access before the register is read, so an interrupt due on this access already
    // shows in STAT.
    sio_update(0);
    switch (address) {
    case SIO_REG_DATA:
        sio.stat &= ~SIO_STAT_RX_READY;
        if (sio_card_read_data_byte())
            card_data_arm(sio.rx_data, sio.card.state, uint8_t(sio.card.index), uint8_t(sio.card_slot));
        return sio.rx_data;
    case SIO_REG_STAT: {
        // The value is taken before the level drops: with ack_level_reads at 2, the first read
        // leaves 1, the second leaves 0 and still returns the level, and the third no longer shows
        // it.
        const uint32_t value = sio.stat;
        // The ACK level stays visible for exactly two STAT reads.
        if (sio.ack_level_reads > 0 && --sio.ack_level_reads == 0) sio.stat &= ~SIO_STAT_ACK_LEVEL;
        return value;
    }
    case SIO_REG_MODE: return sio.mode;
    case SIO_REG_CTRL: return sio.ctrl;
    case SIO_REG_BAUD: return sio.baud;
    default: return 0;
    }
}

void sio_write(uint32_t address, uint32_t value) {
    count_access();
    switch (address) {
    case SIO_REG_DATA: write_tx(static_cast<uint8_t>(value)); break;
    case SIO_REG_MODE: sio.mode = static_cast<uint16_t>(value); break;
    case SIO_REG_CTRL: write_ctrl(static_cast<uint16_t>(value)); break;
    case SIO_REG_BAUD: sio.baud = static_cast<uint16_t>(value); break;
    default: break;
    }
    // Comes after the write, unlike in sio_read: a reset or acknowledge takes effect first, so it
    // does not wipe an interrupt raised by this access.
    sio_update(0);
}

uint16_t sio_stat(void) { return sio.stat; }
uint16_t sio_ctrl(void) { return sio.ctrl; }
uint8_t sio_rx(void) { return sio.rx_data; }
// Counts exchanged bytes; a gated, waiting or dropped write is not in it.
uint32_t sio_byte_count(void) { return sio.byte_seq; }

uint32_t sio_transfer_active(void) {
    return sio.timing_active || sio.active_device != SIO_DEVICE_NONE || sio_card_transaction_open();
}
uint64_t sio_tx_count(void) { return sio.tx_writes; }
uint64_t sio_tx_gated_count(void) { return sio.tx_gated; }
uint64_t sio_tx_dropped_count(void) { return sio.tx_writes_dropped_busy; }
uint64_t sio_irq_count(void) { return sio.irq_count; }
uint64_t sio_card_abort_count(void) { return sio.mc_aborts; }

}  // extern "C"
