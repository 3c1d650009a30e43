// The runs of counter fields that the heartbeat and the dumps print alike.
#include "core/report/report_text.h"
#include "core/report/watchdog_internal.h"

// Appends one run at `pos` and returns the result of report_append. Each run ends with a comma and
// a newline, so the caller must write another field after it. A changed key or format shows up in
// both the heartbeat and the dumps.
int watchdog_append_fields(char* b, size_t cap, size_t* pos, watchdog_field_run run,
                           const watchdog_counters* c) {
    switch (run) {
    // This run opens the JSON object, so it must be the first text in the buffer and appear once.
    case WATCHDOG_FIELDS_PROGRESS:
        return report_append(
            b, cap, pos,
            "{\n  \"backend\":\"%s\",\n  \"wall_clock_epoch\":%lld,\n  \"frame_count\":%llu,\n"
            "  \"psx_cycle_count\":%llu,\n  \"current_func\":\"0x%08X\",\n"
            "  \"last_store_pc\":\"0x%08X\",\n  \"total_checks\":%llu,\n"
            "  \"dispatch_count\":%u,\n  \"in_exception\":%d,\n",
            watchdog.backend, (long long)c->wall, (unsigned long long)c->frame,
            (unsigned long long)c->cycles, c->cur_fn, c->store_pc,
            (unsigned long long)c->total_checks, c->dispatch_count, c->in_exception);
    case WATCHDOG_FIELDS_DEVICES:
        // The casts make each argument the width its format expects, since variable arguments are
        // not converted to fit; a counter added here needs the same care.
        return report_append(
            b, cap, pos,
            "  \"sio_stat\":\"0x%04X\",\n  \"sio_ctrl\":\"0x%04X\",\n  \"sio_card_active\":%d,\n"
            "  \"i_stat\":\"0x%08X\",\n  \"i_mask\":\"0x%08X\",\n  \"mc_max_state\":%d,\n"
            "  \"tx_writes\":%d,\n  \"dirty_ram_blocks\":%llu,\n  \"dirty_ram_insns\":%llu,\n"
            "  \"dirty_pump_max_gap_insns\":%llu,\n  \"dirty_pump_count\":%llu,\n",
            unsigned(c->sio_stat), unsigned(c->sio_ctrl), c->sio_card_active, c->i_stat,
            c->i_mask, c->mc_max_state, c->tx_writes, (unsigned long long)c->dirty_ram_blocks,
            (unsigned long long)c->dirty_ram_insns,
            (unsigned long long)c->dirty_pump_max_gap_insns,
            (unsigned long long)c->dirty_pump_count);
    // "bail_first" is a counter here, unlike the "bail_first_..." fields in the heartbeat, which
    // describe the latched first bail.
    case WATCHDOG_FIELDS_SERVER_AND_BAILS:
        return report_append(
            b, cap, pos,
            "  \"tcp_send_stall_ms\":%llu,\n  \"tcp_clients_dropped\":%u,\n"
            "  \"bail_first\":%llu,\n  \"bail_resolved\":%llu,\n  \"bail_flattened\":%llu,\n"
            "  \"bail_anomaly\":%llu,\n",
            (unsigned long long)c->tcp_send_stall_ms, c->tcp_clients_dropped,
            (unsigned long long)c->bail_first, (unsigned long long)c->bail_resolved,
            (unsigned long long)c->bail_flattened, (unsigned long long)c->bail_anomaly);
    }
    // Reached only for a value outside the three runs; nothing is appended then.
    return 0;
}
