// Read-only views of the port for the debug command server: snapshots and counters.
#include <cstring>

#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "devices/sio/sio_state.h"

extern "C" {

// Copies counters and engine state out of the shared sio object for a debugger, without assigning
// to it. The snapshot functions fill memory owned by the caller and skip a null output, while the
// short getters return one field by value. Values fetched by separate calls belong together only
// if the port did not move between them, since the engine updates the same object.
void sio_ack_snapshot(uint32_t* pending, int32_t* countdown, uint16_t* stat, uint16_t* ctrl,
                      uint32_t* card_active) {
    if (pending) *pending = sio.sio_irq_pending;
    if (countdown) *countdown = sio.sio_irq_countdown;
    if (stat) *stat = sio.stat;
    if (ctrl) *ctrl = sio.ctrl;
    if (card_active) *card_active = sio_card_transaction_open();
}

void sio_engine_snapshot(sio_engine_info* out) {
    if (!out) return;
    *out = sio_engine_info{};
    // Model and quantum are fixed numbers, not read from the engine; fields with no assignment
    // below stay 0 from the clearing above.
    out->model = 1;
    out->quantum = 64;
    out->shift_active = sio.shift_active;
    // Widened through int64_t so the sign survives: -1 becomes 0xFFFFFFFFFFFFFFFF.
    out->shift_remaining = uint64_t(int64_t(sio.shift_remaining));
    out->tx_buffered = sio.tx_buffered;
    out->ack_active = sio.ack_active;
    out->ack_remaining = uint64_t(int64_t(sio.ack_remaining));
    out->bus_owner = sio.bus_owner;
    out->bus_byte_index = sio.bus_byte_index;
    out->tx_writes_buffered = sio.tx_writes_buffered;
    out->tx_writes_dropped_busy = sio.tx_writes_dropped_busy;
    out->tx_buffer_promoted = sio.tx_buffer_promoted;
    out->tx_buffer_promoted_during_card = sio.tx_buffer_promoted_during_card;
    out->pad_byte_processed_in_card_data = sio.pad_byte_processed_in_card_data;
}

void sio_step_audit(uint64_t out[9]) {
    if (out) std::memset(out, 0, 9 * sizeof *out);
}

void sio_sync_stats(sio_sync_counts out[3]) {
    // The parameter is really a pointer, so the size comes from sync_stats; the caller must supply
    // room for all three entries.
    if (out) std::memcpy(out, sio.sync_stats, sizeof sio.sync_stats);
}
int32_t sio_sync_card_countdown(void) { return sio.sync_card_countdown; }

uint16_t sio_ctrl_at_last_tx(void) { return sio.last_ctrl_on_tx; }
uint64_t sio_card_probe_count(void) { return sio.mc_probes; }
uint64_t sio_card_ack_count(void) { return sio.mc_acks; }
uint64_t sio_card_cmd_count(void) { return sio.mc_cmds; }
uint64_t sio_card_read_cmd_count(void) { return sio.mc_reads; }
uint64_t sio_card_read_count(void) { return sio.mc_read_done; }
uint32_t sio_card_last_caller(void) { return sio.mc_last_caller; }
uint32_t sio_card_abort_state(void) { return sio.mc_abort_state; }
uint32_t sio_card_abort_ctrl(void) { return sio.mc_abort_ctrl; }
uint32_t sio_card_max_state(void) { return sio.mc_max_state; }

}  // extern "C"
