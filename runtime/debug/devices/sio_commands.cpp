// Serial port state and trace commands: registers and card counters, the card files,
// pacing and audits, the byte, ACK-interrupt, I_MASK and card hand-off rings. Listings
// are written one reply line per piece.
#include <algorithm>
#include <cstdint>

#include "core/bus/irq.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/sio/memcard.h"
#include "devices/sio/pad.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// The n records before the write index of a ring of `capacity`, oldest first.
template <typename Record, typename Each>
void newest_window(const Record* ring, uint64_t total, uint32_t capacity, uint64_t count, Each each) {
    // total is one of the three limits, so total - n cannot go below zero. Record k sits in slot k
    // % capacity: with total 10, capacity 8 and count 4, k runs from 6 to 9 and reads slots 6, 7,
    // 0 and 1. A total or count of 0 makes no calls.
    const uint64_t n = std::min<uint64_t>({total, capacity, count});
    for (uint64_t k = total - n; k < total; ++k) each(ring[k % capacity]);
}

// Writes entries as pieces: a "," line before every entry but the first.
class Pieces {
public:
    // Before each entry.
    void next() {
        // The old value is tested, so the first call writes nothing and later ones write the
        // separator. Call it only for an entry that is really written, or the listing gets a stray
        // comma.
        if (written_++) debug_reply_text(",");
    }
    // Entries begun so far, which the window and filter commands report as emitted.
    int written() const { return written_; }

private:
    int written_ = 0;
};

// Sends one record of the byte ring as its own piece, so no buffer has to hold the whole listing.
// The calling command opens and closes the array around it.
void byte_piece(Pieces& p, const sio_byte_record& r) {
    p.next();
    debug_reply("{\"seq\":%u,\"tx\":\"0x%02X\",\"rx\":\"0x%02X\",\"mc_pre\":%d,\"mc_post\":%d,\"dev_pre\":%d,\"dev_post\":%d,"
            "\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"abort\":%d,\"irq_cd\":%d,\"in_exc\":%d,\"ctr\":%d,\"sr\":"
            "\"0x%08X\",\"slot0\":%d,\"slot1\":%d}",
            r.seq, r.tx, r.rx, r.mc_pre, r.mc_post, r.dev_pre, r.dev_post, r.ctrl, r.func, r.abort, r.irq_cd, r.in_exc,
            r.ctr, r.sr, r.slot0, r.slot1);
}

// Does for the interrupt ring what byte_piece does for the byte ring. byte_seq is the value
// cmd_sio_irq_window selects by and is separate from the record's own seq.
void irq_piece(Pieces& p, const sio_irq_record& r) {
    p.next();
    debug_reply("{\"seq\":%u,\"src\":\"%s\",\"slot\":%u,\"delay\":%u,\"byte_seq\":%u,\"mc_state\":%u,\"active_device\":%u,"
            "\"ctrl\":\"0x%04X\",\"func\":\"0x%08X\",\"counter_7514\":%u,\"i_stat_before\":\"0x%08X\",\"i_stat_after\":"
            "\"0x%08X\"}",
            r.seq, r.src == 1 ? "card" : r.src == 2 ? "pad" : "unknown", unsigned(r.slot), unsigned(r.delay),
            r.byte_seq, r.mc_state, r.active_device, r.ctrl, r.func, r.counter_7514, r.i_stat_before, r.i_stat_after);
}

// The bound has to match the table's length: kinds 1 to 5 have names, while 0 and everything from
// 6 up give "?".
const char* handoff_kind(uint8_t kind) {
    static const char* const names[] = {"?", "probe_abort", "b7_set", "b7_clear", "tx", "card_ack"};
    return kind < 6 ? names[kind] : "?";
}

// Appends one card's object without a trailing comma, so the caller separates the slots. The
// locals are preset so that they have defined values whatever memcard_slot_info fills in.
void add_card_slot(ReplyText& t, int slot) {
    const char* path = nullptr;
    uint8_t magic[2] = {0, 0};
    uint32_t present = 0, dirty = 0;
    memcard_slot_info(slot, &path, magic, &present, &dirty);
    char escaped[1024];
    // A null path becomes an empty string before it is escaped for JSON.
    debug_json_escape(path ? path : "", escaped, sizeof escaped);
    auto shown = [](uint8_t c) { return c >= 32 && c <= 126 ? char(c) : '?'; };
    t.add("\"slot%d\":{\"present\":%s,\"dirty\":%s,\"path\":\"%s\",\"magic\":\"%c%c\",\"magic_hex\":\"%02X%02X\","
          "\"flush_result\":%d}",
          slot, present ? "true" : "false", dirty ? "true" : "false", escaped, shown(magic[0]), shown(magic[1]),
          magic[0], magic[1], memcard_write_result(slot));
}

}  // namespace

// Reads each register and counter through its own accessor. The int casts are there because a
// variadic call does not convert its arguments to what %d expects.
void cmd_sio_state(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"sio_rx\":\"0x%02X\","
                "\"pad_buttons\":\"0x%04X\",\"mc_probes\":%d,\"mc_acks\":%d,\"mc_cmds\":%d,\"mc_reads\":%d,"
                "\"mc_read_done\":%d,\"mc_last_caller\":\"0x%08X\",\"mc_aborts\":%d,\"mc_abort_state\":%d,"
                "\"mc_abort_ctrl\":\"0x%04X\",\"mc_max_state\":%d,\"tx_writes\":%d,\"tx_gated\":%d,"
                "\"last_ctrl_on_tx\":\"0x%04X\"}",
                id, sio_stat(), sio_ctrl(), sio_rx(), sio_pad1_buttons(), int(sio_card_probe_count()),
                int(sio_card_ack_count()), int(sio_card_cmd_count()), int(sio_card_read_cmd_count()),
                int(sio_card_read_count()), sio_card_last_caller(), int(sio_card_abort_count()),
                int(sio_card_abort_state()), sio_card_abort_ctrl(), int(sio_card_max_state()), int(sio_tx_count()),
                int(sio_tx_gated_count()), sio_ctrl_at_last_tx());
}

void cmd_mc_status(int32_t id, const char*) {
    // Each escaped path is held in 1024 bytes, so two slots with their short keys stay within the
    // 4096 asked for.
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,", id);
    add_card_slot(t, 0);
    t.add(",");
    add_card_slot(t, 1);
    t.add("}");
    t.send();
}

// The engine's fields are widened to match %llu. Two reply keys differ from the fields behind
// them: cross_device_pad_during_card shows pad_byte_dropped_in_card_data, and
// tx_writes_dropped_cross_device shows tx_dropped_cross_device.
void cmd_pace_state(int32_t id, const char*) {
    sio_engine_info e{};
    sio_engine_snapshot(&e);
    // Indexed by bus_owner, and the comparison with 3 below has to follow this table's length. Its
    // order, none first, differs from the device table in cmd_sio_arm_audit.
    static const char* const owners[] = {"none", "card", "pad"};
    debug_reply("{\"id\":%d,\"ok\":true,\"sio_model\":\"%s\",\"sio_quantum_cycles\":%llu,\"timing_active\":%d,"
                "\"shift_active\":%llu,\"shift_remaining\":%llu,\"tx_buffered\":%llu,\"ack_active\":%llu,"
                "\"ack_remaining\":%llu,\"bus_owner\":\"%s\",\"bus_byte_index\":%llu,\"tx_writes_buffered\":%llu,"
                "\"tx_writes_dropped_busy\":%llu,\"tx_writes_dropped_cross_device\":%llu,\"tx_buffer_promoted\":%llu,"
                "\"tx_buffer_promoted_during_card\":%llu,\"pad_byte_processed_in_card_data\":%llu,"
                "\"cross_device_pad_during_card\":%llu}\n",
                id, "cycle_paced", ull(e.quantum), sio_transfer_active() ? 1 : 0, ull(e.shift_active),
                ull(e.shift_remaining), ull(e.tx_buffered), ull(e.ack_active), ull(e.ack_remaining),
                e.bus_owner < 3 ? owners[e.bus_owner] : "unknown", ull(e.bus_byte_index), ull(e.tx_writes_buffered),
                ull(e.tx_writes_dropped_busy), ull(e.tx_dropped_cross_device), ull(e.tx_buffer_promoted),
                ull(e.tx_buffer_promoted_during_card), ull(e.pad_byte_processed_in_card_data),
                ull(e.pad_byte_dropped_in_card_data));
}

void cmd_sio_burst_stats(int32_t id, const char*) {
    // Slots 0 to 7 are numbers printed in the order of the reply's keys; slot 8 is a code for the
    // last break.
    uint64_t a[9] = {};
    sio_step_audit(a);
    // Codes other than 1 to 3 read "n/a", among them the 0 the array starts with.
    const char* reason = a[8] == 1 ? "idle" : a[8] == 2 ? "mode_clear" : a[8] == 3 ? "capped" : "n/a";
    debug_reply("{\"id\":%d,\"ok\":true,\"calls\":%llu,\"iters_total\":%llu,\"iter_max\":%llu,\"break_idle\":%llu,"
                "\"break_mode_clear\":%llu,\"break_capped\":%llu,\"fires_in_burst\":%llu,\"last_iters\":%llu,"
                "\"last_break_reason\":\"%s\"}\n",
                id, ull(a[0]), ull(a[1]), ull(a[2]), ull(a[3]), ull(a[4]), ull(a[5]), ull(a[6]), ull(a[7]), reason);
}

void cmd_sio_arm_audit(int32_t id, const char*) {
    sio_sync_counts c[3] = {};
    sio_sync_stats(c);
    debug_reply("{\"id\":%d,\"ok\":true,\"countdown_after_last_card\":%d,\"by_device\":{", id,
                sio_sync_card_countdown());
    // Names for the entries of c by position. A different order here would put the counts under
    // the wrong device.
    static const char* const names[] = {"card", "pad", "none"};
    Pieces p;
    for (int d = 0; d < 3; ++d) {
        p.next();
        debug_reply("\"%s\":{\"tx_total\":%u,\"armed\":%u,\"no_ack\":%u,\"no_ackirqen\":%u,\"ctrl_last\":\"0x%04X\","
                "\"stat_pre_last\":\"0x%04X\",\"stat_post_last\":\"0x%04X\"}",
                names[d], uint32_t(c[d].total), uint32_t(c[d].ack_scheduled), uint32_t(c[d].no_ack),
                uint32_t(c[d].ack_no_irq_enable), c[d].last_ctrl, c[d].stat_before, c[d].stat_after);
    }
    // Closes by_device and then the reply itself.
    debug_reply_text("}}\n");
}

// The reply's count is the clamped request, not the number of entries: with 3 records in the ring
// and the default of 64 it says 64 and lists 3.
void cmd_sio_trace(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 64, 1, int32_t(SIO_BYTE_RING));
    uint64_t total = 0;
    const sio_byte_record* ring = sio_byte_history(nullptr, &total);
    // The full 64-bit total drives the ring arithmetic, while the reply carries only its low 32
    // bits.
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%u,\"count\":%d,\"entries\":[", id, uint32_t(total), count);
    Pieces p;
    newest_window(ring, total, SIO_BYTE_RING, uint64_t(count), [&](const sio_byte_record& r) { byte_piece(p, r); });
    debug_reply_text("]}\n");
}

// Lists the bytes around a sequence number, that one included: seq 100 with the defaults covers 92
// to 116, at most 25 entries. A window wholly outside the ring gives an empty list and not an
// error.
void cmd_sio_trace_window(int32_t id, const char* request) {
    const int32_t seq = debug_arg_int(request, "seq", -1);
    if (seq < 0) return debug_reply_error(id, "missing seq");
    // A negative before counts as 0. The 64-bit type keeps the arithmetic on seq below from
    // overflowing 32 bits.
    const int64_t before = std::max(debug_arg_int(request, "before", 8), 0);
    const int64_t after = debug_arg_int(request, "after", 16);
    uint64_t total = 0;
    const sio_byte_record* ring = sio_byte_history(nullptr, &total);
    const uint64_t oldest = ring_oldest(total, SIO_BYTE_RING);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%u,\"oldest\":%u,\"seq\":%d,\"entries\":[", id, uint32_t(total),
                uint32_t(oldest), seq);
    Pieces p;
    // An empty ring must skip this block, because total - 1 would wrap to the largest 64-bit
    // value.
    if (total > 0) {
        // Early bytes cannot push the start below 0: seq 5 with before 8 starts at 0, which is
        // then raised to the oldest record kept.
        const uint64_t from = std::max<uint64_t>(before >= seq ? 0 : uint64_t(seq - before), oldest);
        const uint64_t to = std::min<uint64_t>(uint64_t(seq) + uint64_t(std::max<int64_t>(after, 0)), total - 1);
        for (uint64_t n = from; n <= to; ++n) {
            const sio_byte_record& r = ring[n % SIO_BYTE_RING];
            // The slot is found by remainder alone, so the record's own seq is compared before it
            // is shown as number n.
            if (r.seq == uint32_t(n)) byte_piece(p, r);
        }
    }
    debug_reply("],\"emitted\":%d}\n", p.written());
}

// The src filter works inside the newest count records and does not look past them. If 64 are
// examined and 40 of them come from the pad, a request with src 2 reports shown 64 and emitted 40.
void cmd_sio_irq_dump(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 64, 1, int32_t(SIO_IRQ_RING));
    const int32_t src = debug_arg_int(request, "src", -1);
    uint64_t total = 0;
    const sio_irq_record* ring = sio_irq_history(nullptr, &total);
    const int shown = int(std::min<uint64_t>({total, SIO_IRQ_RING, uint64_t(count)}));
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%u,\"shown\":%d,\"src_filter\":%d,\"entries\":[", id,
                uint32_t(total), shown, src);
    Pieces p;
    newest_window(ring, total, SIO_IRQ_RING, uint64_t(count), [&](const sio_irq_record& r) {
        if (src < 0 || r.src == uint32_t(src)) irq_piece(p, r);
    });
    debug_reply("],\"emitted\":%d}\n", p.written());
}

// Selects interrupts by their byte_seq and not by their place in the ring, so it goes through all
// the records kept instead of computing indexes. Both ends of the window are included.
void cmd_sio_irq_window(int32_t id, const char* request) {
    const int32_t byte_seq = debug_arg_int(request, "byte_seq", -1);
    if (byte_seq < 0) return debug_reply_error(id, "missing byte_seq");
    const int64_t before = std::max(debug_arg_int(request, "before", 8), 0);
    const int64_t after = debug_arg_int(request, "after", 16);
    const int32_t src = debug_arg_int(request, "src", -1);
    uint64_t total = 0;
    const sio_irq_record* ring = sio_irq_history(nullptr, &total);
    const uint64_t kept = std::min<uint64_t>(total, SIO_IRQ_RING);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%u,\"available\":%u,\"byte_seq\":%d,\"src_filter\":%d,\"entries\":[",
                id, uint32_t(total), uint32_t(kept), byte_seq, src);
    // Same limits as in cmd_sio_trace_window: byte_seq 5 with before 8 gives 0, and a negative
    // after adds nothing.
    const uint64_t lo = before >= byte_seq ? 0 : uint64_t(byte_seq - before);
    const uint64_t hi = uint64_t(byte_seq) + uint64_t(std::max<int64_t>(after, 0));
    Pieces p;
    newest_window(ring, total, SIO_IRQ_RING, kept, [&](const sio_irq_record& r) {
        if (r.byte_seq >= lo && r.byte_seq <= hi && (src < 0 || r.src == uint32_t(src))) irq_piece(p, r);
    });
    debug_reply("],\"emitted\":%d}\n", p.written());
}

void cmd_imask_trace(int32_t id, const char* request) {
    const int32_t count = std::max(debug_arg_int(request, "count", 64), 1);
    const bool only_cleared = debug_arg_int(request, "only_b7c", 0) != 0;
    const irq_mask_trace_counts c = irq_mask_trace_counters();
    // count has only a lower limit above; the number of writes and the ring's size cap it here.
    const int n = int(std::min<uint64_t>({c.writes, IRQ_MASK_TRACE_SIZE, uint64_t(count)}));
    debug_reply("{\"id\":%d,\"ok\":true,\"bit7_sets\":%d,\"bit7_clears\":%d,\"total\":%d,\"count\":%d,\"entries\":[",
                id, int(c.enables), int(c.disables), int(c.writes), n);
    Pieces p;
    newest_window(irq_mask_trace(), c.writes, IRQ_MASK_TRACE_SIZE, uint64_t(n), [&](const irq_mask_trace_entry& e) {
        // This return leaves the lambda and so skips one record, not the rest. It comes before
        // next() so that no separator is written, and it means that the reply's count can exceed
        // the entries listed.
        if (only_cleared && !e.sio_disabled) return;
        p.next();
        debug_reply("{\"old\":\"0x%03X\",\"new\":\"0x%03X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"w\":%d,\"b7s\":%d,"
                "\"b7c\":%d,\"exc\":%d}",
                e.old_mask, e.new_mask, e.func, e.store_pc, e.width_bits, e.sio_enabled, e.sio_disabled, e.in_handler);
    });
    debug_reply_text("]}\n");
}

// A count of 0 or less is accepted and gives the armed flag and the total with an empty list.
void cmd_card_handoff(int32_t id, const char* request) {
    const int32_t count = std::max(debug_arg_int(request, "count", 64), 0);
    uint64_t total = 0;
    const sio_card_trace_record* ring = sio_card_trace_ring(nullptr, &total);
    const int n = int(std::min<uint64_t>({total, SIO_CARD_TRACE_RING, uint64_t(count)}));
    debug_reply("{\"id\":%d,\"ok\":true,\"armed\":%d,\"total\":%d,\"count\":%d,\"entries\":[", id,
                int(sio_card_trace_armed()), int(total), n);
    Pieces p;
    newest_window(ring, total, SIO_CARD_TRACE_RING, uint64_t(n), [&](const sio_card_trace_record& r) {
        p.next();
        // The masks hold ctrl and stat to the four digits their format has room for.
        debug_reply("{\"kind\":\"%s\",\"byte\":\"0x%02X\",\"imask\":\"0x%03X\",\"pc\":\"0x%08X\",\"func\":\"0x%08X\","
                "\"ctrl\":\"0x%04X\",\"stat\":\"0x%04X\",\"card_state\":%u,\"cyc\":%llu}",
                handoff_kind(r.kind), r.byte, r.imask, r.pc, r.func, r.ctrl & 0xFFFF, r.stat & 0xFFFF, r.card_state,
                ull(r.cyc));
    });
    debug_reply_text("]}\n");
}
