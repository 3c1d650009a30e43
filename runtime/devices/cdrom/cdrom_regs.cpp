// CD-ROM registers, the answer and interrupt cycle, the one-deep command queue, the
// scheduler step and deadline, and the reset.
#include <cstring>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "devices/cdrom/cdrom_internal.h"
#include "devices/cdrom/cdrom_services.h"

// Holds the controller's state and drives it from two sides, the guest's register accesses and the
// scheduler's cdrom_advance. cdrom_answer fills the response FIFO, sets the flag and a due cycle;
// cdrom_irq_deliver raises the interrupt once that cycle has come and the code is enabled. While a
// flag stands, a new command waits in the queue, and acknowledge lets the lid notice, the second
// response and the queued command follow. cdrom_reset has to run first, as it registers the I/O
// and scheduler handlers and connects DMA.
cdrom_state cdrom = [] {
    cdrom_state s{};
    const uint8_t unity[4] = {0x80, 0x00, 0x00, 0x80};
    std::memcpy(s.volume_pending, unity, 4);
    std::memcpy(s.volume_applied, unity, 4);
    s.irq_enable = 0x1F;
    s.setloc_lba = -1;
    s.last_sector.lba = -1;
    // The record is passed by pointer because the global itself is still being initialised.
    cdrom_accel_start_values(&s);
    return s;
}();

uint32_t cdrom_cycles_left(uint64_t due) {
    const uint64_t now = cdrom_now();
    if (due <= now) return 0;
    const uint64_t left = due - now;
    return left > 0x7FFFFFFFu ? 0x7FFFFFFFu : uint32_t(left);
}

namespace {

bool enabled_code() { return (cdrom.irq_flag & cdrom.irq_enable & 7) != 0; }

// The smallest of the controller's next-event terms. An enabled code asks for a step
// until it is due and from then on for as long as it stays flagged, raised or not (the
// guest has an interrupt to take); with `flag_until_acknowledged` clear it asks only
// until it is raised, the last time a step changes it.
uint32_t next_event_terms(bool flag_until_acknowledged) {
    uint32_t best = CDROM_NO_EVENT;
    auto take = [&best](uint32_t v) { best = v < best ? v : best; };
    if (enabled_code() && (flag_until_acknowledged || !cdrom.irq_signalled))
        take(cdrom.irq_due ? cdrom_cycles_left(cdrom.irq_due) : 0);
    if (cdrom.pending) {
        const uint32_t left = cdrom_cycles_left(cdrom.pending_due);
        // An overdue second response asks for no step while a code stands, since a step could not
        // deliver it; the acknowledge write runs it directly.
        if (left) take(left);
        else if (cdrom.irq_flag == 0) take(0);
    }
    if (cdrom.held_due) take(cdrom_cycles_left(cdrom.held_due));
    if (cdrom.reading && cdrom.read_delay > 0) {
        const bool waits = cdrom.held || (cdrom.irq_flag && cdrom_dma_idle());
        // In this state cdrom_read_tick does not count down, so a deadline here would wake the
        // scheduler for nothing.
        if (!(cdrom_warm_route_active() && waits)) take(uint32_t(cdrom.read_delay));
    }
    return best;
}

// Builds the status from the index and the FIFO states. Index 1 with no parameters, no response,
// no data and no queued command reads 0x19. The read also counts a starved ring when data is
// requested and the FIFO is empty while a slot waits.
uint8_t read_status() {
    uint8_t v = cdrom.index & 3;
    if (cdrom.param_count == 0) v |= 0x08;
    if (cdrom.param_count < 16) v |= 0x10;
    if (cdrom.response_read < cdrom.response_count) v |= 0x20;
    if ((cdrom.request & 0x80) && cdrom_fifo_has_data()) v |= 0x40;
    if (cdrom.queued) v |= 0x80;
    if ((cdrom.request & 0x80) && !cdrom_fifo_has_data() && cdrom_ring_waiting()) ++cdrom.ring_starved;
    return v;
}

// An empty FIFO or a clear request bit reads as 0 and leaves the position where it was.
uint8_t read_data_byte() {
    if (!(cdrom.request & 0x80)) return 0;
    if (!cdrom_fifo_has_data()) {
        if (cdrom_ring_waiting()) ++cdrom.ring_starved;
        return 0;
    }
    return cdrom.fifo.data[cdrom.fifo.sector_read_pos++];
}

void write_command(uint8_t value) {
    if (cdrom.irq_flag == 0) {
        cdrom_execute_command(value);
        return;
    }
    // A second command written before the acknowledge replaces the queued one, parameters
    // included.
    cdrom.queued_cmd = value;
    const int n = cdrom.param_count < 0 ? 0 : cdrom.param_count > 16 ? 16 : cdrom.param_count;
    std::memcpy(cdrom.queued_params, cdrom.param_fifo, sizeof cdrom.queued_params);
    cdrom.queued_count = n;
    cdrom.queued = 1;
    // The parameters now live in the queue, so the FIFO is free for new ones.
    cdrom.param_count = 0;
    cdrom_event_record('Q', 0, value, 0);
    cdrom_cmd_ring_record('Q', value, cdrom.queued_params, n);
}

void acknowledge(uint8_t value) {
    const uint8_t old = cdrom.irq_flag;
    // Bits written as 1 are cleared: flag 3 with value 7 becomes 0, while value 1 leaves 2
    // standing.
    cdrom.irq_flag = uint8_t(old & ~(value & 0x1F));
    if ((old & 0x1F) && !(cdrom.irq_flag & 0x1F)) {
        cdrom.irq_signalled = 0;
        cdrom_lid_notice();
    }
    // This has to come before cdrom_run_queued, which refills param_count for its own command.
    if (value & 0x40) cdrom.param_count = 0;
    // The first acknowledge sets the time; the test for 0 keeps later ones from pushing it back.
    if (cdrom.held && cdrom.held_due == 0) cdrom.held_due = cdrom_now() + 500;
    // The order gives priority. An answer from the lid notice or the second response sets irq_flag
    // again, and the steps after it then wait for the next acknowledge.
    cdrom_second_response();
    cdrom_run_queued();
}

void write_request(uint8_t value) {
    cdrom.request = value;
    if (value & 0x80) {
        cdrom_fifo_load(1);
    } else {
        // Dropping the request empties the FIFO but leaves the sector in its ring slot.
        cdrom.fifo.sector_size = 0;
        cdrom.fifo.sector_read_pos = 0;
    }
}

}  // namespace

// Replaces whatever code stands without a check, which is why cdrom_second_response and
// cdrom_lid_notice test irq_flag beforehand. Clearing irq_signalled lets the new code raise its
// own interrupt.
void cdrom_respond(uint8_t code) {
    ++cdrom.irq_seq;
    cdrom.irq_due = cdrom_now() + CDROM_IRQ_DELAY;
    cdrom.irq_flag = code;
    cdrom.irq_signalled = 0;
    cdrom_event_record('I', 0, code, 0);
    debug_event_ring_tap_value(10, 19, code);
}

void cdrom_answer(uint8_t code, const uint8_t* bytes, int count) {
    // The response FIFO holds 16 bytes; a longer answer is cut.
    if (count > 16) count = 16;
    std::memcpy(cdrom.response_fifo, bytes, size_t(count));
    cdrom.response_count = count;
    cdrom.response_read = 0;
    cdrom_respond(code);
}

void cdrom_irq_update(void) {
    if (cdrom.irq_flag && !enabled_code()) cdrom_event_record('f', 0, cdrom.irq_flag, 0);
    cdrom_irq_deliver();
}

// Raises each answer at most once, guarded by irq_signalled. A code blocked by the enable mask is
// not lost: it stays unsignalled and is raised by a later call once enabled.
void cdrom_irq_deliver(void) {
    if (cdrom.irq_due && cdrom_now() < cdrom.irq_due) return;
    if (!enabled_code() || cdrom.irq_signalled) return;
    irq_raise(IRQ_CDROM, cdrom.irq_flag);
    cdrom.irq_seq_signalled = cdrom.irq_seq;
    cdrom.irq_signalled = 1;
    debug_event_ring_tap(3, 2);
    cdrom_event_record('F', 0, cdrom.irq_flag, 0);
    if (cdrom.irq_flag == CDROM_INT_DATA) cdrom_read_event_note_raised();
}

void cdrom_run_queued(void) {
    if (!cdrom.queued || cdrom.irq_flag) return;
    std::memcpy(cdrom.param_fifo, cdrom.queued_params, sizeof cdrom.param_fifo);
    cdrom.param_count = cdrom.queued_count;
    // The command is saved and the queue emptied before execution, so the queue is already free
    // while the command runs.
    const uint8_t cmd = cdrom.queued_cmd;
    cdrom.queued = 0;
    cdrom.queued_count = 0;
    cdrom.queued_cmd = 0;
    std::memset(cdrom.queued_params, 0, sizeof cdrom.queued_params);
    cdrom_execute_command(cmd);
}

extern "C" {

// Reads have side effects: ports 1 and 2 consume FIFO bytes. Port 3 shows the flag for index 1 and
// 3, with the top three bits set, and the enable mask for 0 and 2.
uint8_t cdrom_read_register(uint32_t address) {
    uint8_t v = 0;
    switch (address & 3) {
    case 0: v = read_status(); break;
    case 1:
        if (cdrom.response_read < cdrom.response_count) v = cdrom.response_fifo[cdrom.response_read++];
        break;
    case 2: v = read_data_byte(); break;
    case 3: v = (cdrom.index & 1) ? uint8_t(cdrom.irq_flag | 0xE0) : uint8_t(cdrom.irq_enable & 0x1F); break;
    }
    cdrom_event_record('R', address, v, 1);
    return v;
}

void cdrom_write_register(uint32_t address, uint8_t value) {
    cdrom_event_record('W', address, value, 1);
    const uint8_t index = cdrom.index;
    switch (address & 3) {
    case 0: cdrom.index = value & 3; break;
    case 1:
        if (index == 0) write_command(value);
        else if (index == 3) cdrom.volume_pending[3] = value;
        break;
    case 2:
        if (index == 0) {
            if (cdrom.param_count < 16) cdrom.param_fifo[cdrom.param_count++] = value;
        } else if (index == 1) {
            cdrom.irq_enable = value & 0x1F;
        } else {
            // Index 2 sets entry 0 and index 3 entry 2. The four values take effect together when
            // bit 5 is written to port 3 under index 3.
            cdrom.volume_pending[index == 2 ? 0 : 2] = value;
        }
        break;
    case 3:
        if (index == 0) write_request(value);
        else if (index == 1) acknowledge(value);
        else if (index == 2) cdrom.volume_pending[1] = value;
        else if (value & 0x20) std::memcpy(cdrom.volume_applied, cdrom.volume_pending, 4);
        break;
    }
}

void cdrom_advance(uint32_t elapsed_cycles) {
    cdrom_tray_tick();
    cdrom_irq_deliver();
    cdrom_second_response();
    // Runs after the second response, whose answer sets irq_flag and so keeps the queued command
    // back.
    cdrom_run_queued();
    cdrom_held_tick();
    cdrom_read_tick(elapsed_cycles);
    cdrom_audio_tick(elapsed_cycles);
    // A sector read quietly while a code stood can leave the XA end unanswered; it goes out here
    // in the first step that finds the flag clear.
    if (cdrom.xa_end_pending && cdrom.irq_flag == 0) {
        cdrom.xa_end_pending = 0;
        cdrom_answer(CDROM_INT_END, &cdrom.stat, 1);
        cdrom_irq_update();
    }
    cdrom_tray_tick();
    cdrom_irq_deliver();
}

// With the CD-ROM interrupt masked in i_mask there is nothing to wake for; cdrom_next_step ignores
// the mask.
uint32_t cdrom_next_event(uint32_t i_mask) {
    if (!(i_mask & (1u << IRQ_CDROM))) return CDROM_NO_EVENT;
    return next_event_terms(true);
}

uint32_t cdrom_next_step(void) { return next_event_terms(false); }

void cdrom_reset(const char* disc_path) {
    cdrom.param_count = cdrom.response_read = cdrom.response_count = 0;
    std::memset(cdrom.param_fifo, 0, sizeof cdrom.param_fifo);
    std::memset(cdrom.response_fifo, 0, sizeof cdrom.response_fifo);
    cdrom.index = 0;
    cdrom.request = 0;
    cdrom.irq_enable = 0x1F;
    cdrom.irq_flag = 0;
    cdrom.irq_signalled = cdrom.irq_seq = cdrom.irq_seq_signalled = 0;
    cdrom.irq_due = 0;
    cdrom.stat &= uint8_t(~CDROM_STAT_PLAYING);
    cdrom.queued = cdrom.queued_count = 0;
    cdrom.queued_cmd = 0;
    std::memset(cdrom.queued_params, 0, sizeof cdrom.queued_params);
    cdrom_read_reset();
    cdrom_drive_reset();
    cdrom_audio_reset();
    cdrom_accel_reset();
    cdrom_trace_reset();
    // A null path keeps the disc that is already open.
    if (disc_path) {
        if (cd_image* current = disc_current()) disc_close(current);
        disc_open(disc_path);
    }
    // Fetched again after the close and open, since the old pointer may refer to a closed image.
    // The lid flags were cleared by cdrom_drive_reset, so the stat below depends on the image
    // alone.
    cdrom.disc = disc_current();
    cdrom.stat = cdrom_disc_present() ? CDROM_STAT_MOTOR : CDROM_STAT_SHELL_OPEN;
    cdrom_event_record('N', 0, uint32_t(cdrom_disc_present()), 0);

    // The bus passes 32-bit values; a write keeps the low byte.
    static const io_device_ops io_ops = {
        [](uint32_t a) -> uint32_t { return cdrom_read_register(a); },
        [](uint32_t a, uint32_t v) { cdrom_write_register(a, uint8_t(v)); },
        nullptr, nullptr, nullptr, nullptr};
    io_register_device(IO_DEV_CDROM, &io_ops);
    sched_device_ops sched_ops{};
    sched_ops.next_event = cdrom_next_event;
    sched_ops.advance = cdrom_advance;
    sched_ops.step_event = cdrom_next_step;
    sched_register_device(SCHED_DEV_CDROM, &sched_ops);
    cdrom_connect_dma();
}

// An open lid counts as no disc even though the image stays loaded.
int cdrom_disc_present(void) { return cdrom.disc && !cdrom.lid_open ? 1 : 0; }

}  // extern "C"
