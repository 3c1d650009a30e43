// CD-ROM and DMA commands: the controllers' snapshots, the current sector's bytes and
// the rings both controllers keep; the _clear commands empty a ring.
#include <algorithm>
#include <cstdint>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/cdrom/cdrom_trace.h"
#include "devices/dma/dma.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// Starts the object and leaves "entries" open; the caller has to close the array and the object.
// "oldest" is the lowest record number the ring still holds, which lets a client see how much was
// overwritten.
void list_header(ReplyText& t, int32_t id, uint64_t total, uint64_t capacity) {
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"entries\":[", id, ull(total),
          ull(ring_oldest(total, capacity)));
}

// Has two forms. A quoted list ignores format, which is why callers pass nullptr with it;
// otherwise format is applied to each byte with nothing between. Bytes 01 AB give "0x01","0xAB" in
// the first form and 01ab with "%02x".
void add_bytes(ReplyText& t, const char* format, const uint8_t* bytes, uint32_t n, bool quoted_list) {
    for (uint32_t i = 0; i < n; ++i) {
        if (quoted_list) t.add("%s\"0x%02X\"", sep(int(i)), bytes[i]);
        else t.add(format, bytes[i]);
    }
}

// written is the number of entries already in the list and only decides the separator. The
// record's own number goes out as "seq".
void add_sector(ReplyText& t, const cdrom_sector_record& r, int written) {
    t.add("%s{\"seq\":%llu,\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u,\"raw_mode\":"
          "\"0x%02X\",\"xa_file\":%u,\"xa_channel\":%u,\"xa_submode\":\"0x%02X\",\"xa_coding\":\"0x%02X\","
          "\"data_delivered\":%u,\"xa_audio_delivered\":%u,\"skip_reason\":%u,\"bytes_len\":%u,\"hex\":\"",
          sep(written), ull(r.seq), r.lba, r.size, r.frame, r.mode, r.have_raw, r.header_mode, r.file, r.channel,
          r.submode, r.coding, r.delivered, r.xa_played, r.skip_reason, r.kept);
    // At most 128 bytes are shown, 256 digits, while "bytes_len" above gives the full kept count.
    // Raising the 128 means raising the piece size that cmd_cdrom_sector_history passes, since
    // that size has to cover a whole entry.
    add_bytes(t, "%02x", r.data, std::min<uint32_t>(r.kept, 128), false);
    t.add("\"}");
}

// Writes one command record in three parts, with the parameter and response lists between the runs
// of plain members.
void add_command(ReplyText& t, const cdrom_cmd_record& r, int written) {
    t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"frame\":%u,\"kind\":\"%s\",\"cmd\":\"0x%02X\",\"param_count\":%u,"
          "\"params\":[",
          sep(written), ull(r.seq), ull(r.cycle), r.frame, r.kind == 'C' ? "exec" : r.kind == 'Q' ? "queued" : "unknown",
          r.cmd, r.param_count);
    // "param_count" was printed as stored, but the list stops at 16 elements. Such a list takes at
    // most 111 characters: 16 quoted values of 6 and 15 commas.
    add_bytes(t, nullptr, r.params, std::min<uint32_t>(r.param_count, 16), true);
    t.add("],\"stat\":\"0x%02X\",\"request\":\"0x%02X\",\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":"
          "\"0x%02X\",\"seek_msf\":[%u,%u,%u],\"read_msf\":[%u,%u,%u],\"read_cmd\":\"0x%02X\",\"reading\":%u,"
          "\"pending_cmd\":\"0x%02X\",\"pending\":%u,\"queued_cmd\":\"0x%02X\",\"queued\":%u,\"func\":\"0x%08X\","
          "\"pc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"response\":[",
          r.stat, r.request, r.irq_enable, r.irq_flag, r.mode, r.seek_msf[0], r.seek_msf[1], r.seek_msf[2],
          r.read_msf[0], r.read_msf[1], r.read_msf[2], r.read_cmd, r.reading, r.pending_cmd, r.pending, r.queued_cmd,
          r.queued, r.func, r.store_pc, r.i_stat);
    // The same limit of 16 holds for the response. There is no separate count member for it, so
    // the length of the list is all a client sees.
    add_bytes(t, nullptr, r.response, std::min<uint32_t>(r.response_count, 16), true);
    t.add("]}");
}

// Newest first from total-1 down to the oldest kept record, while a piece still fits.
template <typename Record, typename Keep, typename Add>
void newest_first(int32_t id, const Record* ring, uint64_t total, uint64_t capacity, int32_t count, size_t piece,
                  Keep keep, Add add) {
    // piece is the most text one entry may take and serves twice, for sizing here and for the room
    // test below. The 256 covers header and tail. The largest sector history, 8192 entries of 760,
    // reserves 6226176 bytes.
    ReplyText t(size_t(count) * piece + 256);
    if (!t.ok()) return debug_reply_error(id, "oom");
    list_header(t, id, total, capacity);
    int emitted = 0;
    const uint64_t oldest = ring_oldest(total, capacity);
    // n stays one above the record number, so the unsigned loop can reach record 0 and still end:
    // total 3 and oldest 0 give n of 3, 2, 1 and records 2, 1, 0.
    for (uint64_t n = total; n > oldest && emitted < count; --n) {
        // Tested before the entry is added, so the list ends at a whole entry and not in the
        // middle of one.
        if (t.room() < piece) break;
        const Record& r = ring[(n - 1) % capacity];
        // A slot whose stored number isn't the expected one holds some other record and is
        // skipped. Records the filter rejects don't raise emitted, so count limits matches and the
        // search can go back through the whole ring.
        if (r.seq != n - 1 || !keep(r)) continue;
        // The old value of emitted is passed on, so the first entry gets 0 and no leading comma.
        add(t, r, emitted++);
    }
    t.add("],\"emitted\":%d}", emitted);
    t.send();
}

// Several reply members have other names than their fields: "sector_avail" is fifo_has_data,
// "pending_delay" is pending_left, "sector_pos" is sector_read_pos. When adding one, change the
// format and the arguments at the same place, as they are paired by position.
void add_trace(ReplyText& t, const cdrom_event& e, int written) {
    t.add("%s{\"seq\":%llu,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"w\":%u,\"func\":\"0x%08X\",\"pc\":"
          "\"0x%08X\",\"frame\":%u,\"i_stat\":\"0x%08X\",\"index\":%u,\"stat\":\"0x%02X\",\"request\":\"0x%02X\","
          "\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\",\"param\":%u,\"resp_read\":%u,"
          "\"resp_count\":%u,\"sector_avail\":%u,\"sector_pos\":%d,\"sector_size\":%d,\"pending_cmd\":\"0x%02X\","
          "\"pending\":%u,\"pending_delay\":%d,\"reading\":%u,\"read_cmd\":\"0x%02X\",\"read_delay\":%d}",
          sep(written), ull(e.seq), cdrom_event_kind_name(e.kind), e.addr, e.val, e.w, e.func, e.store_pc, e.frame,
          e.i_stat, e.index, e.stat, e.request, e.irq_enable, e.irq_flag, e.mode, e.param_count, e.response_read,
          e.response_count, e.fifo_has_data, e.sector_read_pos, e.sector_size, e.pending_cmd, e.pending,
          e.pending_left, e.reading, e.read_cmd, e.read_delay);
}

// The kind is stored as a character code. A code other than these three is still listed, as
// "unknown", so the record isn't lost from the dump.
const char* dma_kind(uint32_t kind) {
    return kind == 'C' ? "complete" : kind == 'S' ? "start" : kind == 'W' ? "write" : "unknown";
}

// "words" is filled from the value field whatever the kind of the record. The before and after
// pairs let a reader see what the event changed in dicr and i_stat.
void add_dma(ReplyText& t, const dma_trace_entry& e, int written) {
    t.add("%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"ch\":%u,\"words\":%u,\"madr\":\"0x%08X\",\"bcr\":\"0x%08X\","
          "\"chcr\":\"0x%08X\",\"dpcr\":\"0x%08X\",\"dicr_before\":\"0x%08X\",\"dicr_after\":\"0x%08X\","
          "\"i_stat_before\":\"0x%08X\",\"i_stat_after\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\"}",
          sep(written), ull(e.sequence), e.frame, dma_kind(e.kind), uint32_t(e.channel), e.value, e.madr, e.bcr, e.chcr,
          e.dpcr, e.dicr_before, e.dicr_after, e.istat_before, e.istat_after, e.func, e.store_pc);
}

// Oldest first over the newest `count` records, while `reserve` bytes remain.
template <typename Record, typename Seq, typename Keep, typename Add>
void oldest_first(int32_t id, const Record* ring, uint64_t total, uint64_t capacity, int32_t count, size_t piece,
                  size_t reserve, Seq seq, Keep keep, Add add) {
    ReplyText t(size_t(count) * piece);
    if (!t.ok()) return debug_reply_error(id, "oom");
    list_header(t, id, total, capacity);
    int emitted = 0;
    // Starts at the later of the oldest kept record and the one count back from the end. With
    // total 1000, count 256 and nothing overwritten that is 744. The test on total avoids an
    // unsigned wrap when fewer than count records exist: total 100 starts at 0.
    const uint64_t from = std::max(ring_oldest(total, capacity), total > uint64_t(count) ? total - uint64_t(count) : 0);
    for (uint64_t n = from; n < total; ++n) {
        if (t.room() < reserve) break;
        const Record& r = ring[n % capacity];
        // Here the window is fixed before the filter runs, unlike in newest_first. Rejected
        // records use up places, so a narrow frame range can give few or no entries although older
        // matches are still in the ring.
        if (seq(r) != n || !keep(r)) continue;
        add(t, r, emitted++);
    }
    t.add("],\"emitted\":%d}", emitted);
    t.send();
}

// Shared by the _clear commands. The ring is emptied before the reply goes out, so a client that
// has seen the ok can start a fresh recording.
void cleared(int32_t id, void (*clear)()) {
    clear();
    debug_reply_ok(id);
}

}  // namespace

// Gathers two sources into one reply: the controller's snapshot and the accelerator's consumer
// waits, which are read by a separate call.
void cmd_cdrom_state(int32_t id, const char*) {
    cdrom_snapshot s{};
    cdrom_debug_snapshot(&s);
    uint64_t waits = 0, wait_cycles = 0;
    cdrom_route_consumer_waits(&waits, &wait_cycles);
    // Some members are named apart from their fields: "seq" is event_count, "int1_pending_now" is
    // held, "phase" is pending_armed and "delay" in the pending object is pending_left.
    debug_reply("{\"id\":%d,\"ok\":true,\"seq\":%llu,\"has_disc\":%d,\"index\":%u,\"stat\":\"0x%02X\",\"request\":"
                "\"0x%02X\",\"irq_enable\":\"0x%02X\",\"irq_flag\":\"0x%02X\",\"mode\":\"0x%02X\",\"param_count\":%d,"
                "\"response_read\":%d,\"response_count\":%d,\"sector_available\":%d,\"sector_read_pos\":%d,"
                "\"sector_size\":%d,\"reading\":%d,\"read_msf\":[%d,%d,%d],\"read_cmd\":\"0x%02X\",\"read_delay\":%d,"
                "\"read_hold_cycles\":%llu,\"read_hold_events\":%llu,\"int1_pended\":%llu,\"int1_lost\":%llu,"
                "\"int1_pending_now\":%u,\"accel_consumer_waits\":%llu,\"accel_consumer_wait_cycles\":%llu,"
                "\"ring_starved\":%llu,\"ring_dropped\":%llu,\"filter_file\":%u,\"filter_channel\":%u,\"muted\":%u,"
                "\"seek_msf\":[%u,%u,%u],\"pending\":{\"cmd\":\"0x%02X\",\"active\":%d,\"delay\":%d,\"phase\":%d},"
                "\"last_sector\":{\"lba\":%d,\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u},"
                "\"i_stat\":\"0x%08X\"}",
                id, ull(s.event_count), s.disc_present, s.index, s.stat, s.request, s.irq_enable, s.irq_flag, s.mode,
                s.param_count, s.response_read, s.response_count, s.fifo_has_data, s.sector_read_pos, s.sector_size,
                s.reading, s.read_msf[0], s.read_msf[1], s.read_msf[2], s.read_cmd, s.read_delay, ull(s.hold_cycles),
                ull(s.hold_events), ull(s.int1_pended), ull(s.int1_lost), unsigned(s.held), ull(waits),
                ull(wait_cycles), ull(s.ring_starved), ull(s.ring_dropped), s.filter_file, s.filter_channel, s.muted,
                s.seek_msf[0], s.seek_msf[1], s.seek_msf[2], s.pending_cmd, s.pending, s.pending_left,
                s.pending_armed, s.last.lba, s.last.size, s.last.frame, s.last.mode, s.last.have_raw, s.i_stat);
}

void cmd_cdrom_sector_dump(int32_t id, const char* request) {
    // Negative offsets become 0 before the cast below, where -1 would otherwise turn into
    // 4294967295.
    const int32_t offset = std::max(debug_arg_int(request, "offset", 0), 0);
    // The upper limit equals the size of the bytes array, so the copy can't be asked for more than
    // fits. Change both together, and the reply size below as well.
    const int32_t len = debug_arg_range(request, "len", 128, 1, 2340);
    uint8_t bytes[2340];
    cdrom_sector_info info{};
    const uint32_t copied = cdrom_sector_dump(uint32_t(offset), uint32_t(len), bytes, &info);
    // Two digits for each of 2340 bytes plus 512 for the members: 5192 in all, enough for the
    // longest request.
    ReplyText t(2 * 2340 + 512);
    if (!t.ok()) return debug_reply_error(id, "oom");
    // "offset" is echoed after clamping and "len" is the number of bytes copied, so both describe
    // the hex text and not the request.
    t.add("{\"id\":%d,\"ok\":true,\"current\":{\"available\":%d,\"read_pos\":%d,\"size\":%d},\"last\":{\"lba\":%d,"
          "\"size\":%d,\"frame\":%u,\"mode\":\"0x%02X\",\"have_raw\":%u},\"offset\":%d,\"len\":%u,\"hex\":\"",
          id, info.fifo_has_data, info.sector_read_pos, info.sector_size, info.last.lba, info.last.size,
          info.last.frame, info.last.mode, info.last.have_raw, offset, copied);
    add_bytes(t, "%02x", bytes, copied, false);
    t.add("\"}");
    t.send();
}

void cmd_cdrom_sector_history(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 64, 1, 8192);
    uint32_t lba = 0;
    bool by_lba = false;
    // by_lba records whether the argument was given, so sector 0 can be asked for and a missing
    // argument lists all sectors.
    if (!arg_hex(id, request, "lba", &lba, &by_lba)) return;
    const cdrom_sector_record* ring = nullptr;
    const uint64_t total = cdrom_sector_ring(&ring);
    // Records are compared as unsigned, since the argument is parsed that way. The filter runs
    // inside the walk, so older reads of one sector are found however many others lie between.
    newest_first(
        id, ring, total, CDROM_SECTOR_RING, count, 760,
        [&](const cdrom_sector_record& r) { return !by_lba || uint32_t(r.lba) == lba; }, add_sector);
}

void cmd_cdrom_sector_history_clear(int32_t id, const char*) { cleared(id, cdrom_sector_ring_clear); }

// Lists commands newest first, limited to the frame range in the request. As with the sector
// history, count limits the matches and not the records looked at.
void cmd_cdrom_command_history(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 128, 1, 8192);
    const FrameBounds frames = frame_bounds(request);
    const cdrom_cmd_record* ring = nullptr;
    const uint64_t total = cdrom_cmd_ring(&ring);
    // 800 has to cover the longest entry, of which the two byte lists can take 222 characters.
    newest_first(
        id, ring, total, CDROM_CMD_RING, count, 800,
        [&](const cdrom_cmd_record& r) { return frames.holds(r.frame); }, add_command);
}

void cmd_cdrom_command_history_clear(int32_t id, const char*) { cleared(id, cdrom_cmd_ring_clear); }

// Unlike the two histories above, this lists oldest first, so the events read in the order they
// happened.
void cmd_cdrom_trace_dump(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 256, 1, 65536);
    const FrameBounds frames = frame_bounds(request);
    const cdrom_event* ring = nullptr;
    const uint64_t total = cdrom_event_ring(&ring);
    // The largest request reserves 65536 times 640 bytes, about 42 million. The first lambda names
    // the field with the record number, which is seq here and sequence in the DMA trace.
    oldest_first(
        id, ring, total, CDROM_EVENT_RING, count, 640, 384, [](const cdrom_event& e) { return e.seq; },
        [&](const cdrom_event& e) { return frames.holds(e.frame); }, add_trace);
}

void cmd_cdrom_trace_clear(int32_t id, const char*) { cleared(id, cdrom_event_ring_clear); }

// Joins the controller's registers and channels with the statistics of the GPU list walk, taken by
// two separate snapshot calls.
void cmd_dma_state(int32_t id, const char*) {
    dma_debug_state s{};
    dma_debug_snapshot(&s);
    dma_list_stats l{};
    dma_gpu_list_stats(&l);
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"dpcr\":\"0x%08X\",\"dicr\":\"0x%08X\",\"channels\":[", id, s.dpcr, s.dicr);
    // The text limit leaves 192 of the 4096 bytes free when a channel is started. The same limit
    // guards the list of stops below.
    for (int c = 0; c < DMA_CHANNELS && t.length() < 3904; ++c)
        t.add("%s{\"ch\":%d,\"madr\":\"0x%08X\",\"bcr\":\"0x%08X\",\"chcr\":\"0x%08X\",\"active\":%u,"
              "\"remaining_words\":%u,\"cycles_accum\":%u}",
              sep(c), c, s.ch[c].madr, s.ch[c].bcr, s.ch[c].chcr, s.ch[c].busy, s.ch[c].words, s.ch[c].cycles);
    // The reply has its own words for the list counters: "starts_dropped" is restarted, "cancels"
    // is stopped, and the "words" figures come from the steps fields.
    t.add("],\"gpu_ot\":{\"starts\":%llu,\"starts_dropped\":%llu,\"completes\":%llu,\"cancels\":%llu,\"nodes_last\":%u,"
          "\"nodes_max\":%u,\"words_last\":%u,\"words_max\":%u,\"cycles_last\":%llu,\"cycles_max\":%llu,\"active\":%u},"
          "\"gpu_ot_chcr\":{\"reads_total\":%llu,\"reads_in_walk\":%llu,\"cancel_ring_count\":%u,\"initiator_pc\":"
          "\"0x%08X\"},\"gpu_ot_cancels\":[",
          ull(l.started), ull(l.restarted), ull(l.finished), ull(l.stopped), l.last_nodes, l.max_nodes, l.last_steps,
          l.max_steps, ull(l.last_cycles), ull(l.max_cycles), l.list_active, ull(l.chcr2_reads),
          ull(l.chcr2_reads_active), l.stop_count, l.start_pc);
    const uint32_t shown = std::min<uint32_t>(l.stop_count, 8);
    for (uint32_t k = 0; k < shown && t.length() < 3904; ++k) {
        // stop_count keeps rising while stops holds the last 8, so this walks them oldest first.
        // With 11 stops it visits slots 3 to 7, then 0 to 2; with 3 stops it visits 0 to 2.
        const dma_list_stop& c = l.stops[(l.stop_count - shown + k) % 8];
        t.add("%s{\"pc\":\"0x%08X\",\"chcr\":\"0x%08X\",\"nodes\":%u,\"words\":%u,\"cycles\":%u,\"polls\":%u}",
              sep(int(k)), c.store_pc, c.chcr, c.nodes, c.steps, c.cycles, c.polls);
    }
    t.add("]}");
    t.send();
}

void cmd_dma_trace_dump(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 256, 1, int32_t(DMA_TRACE_RING));
    const dma_trace_entry* ring = nullptr;
    const uint64_t total = dma_trace_ring(&ring);
    // The filter accepts every record, so only the window, a number mismatch or a full buffer can
    // leave one out.
    oldest_first(
        id, ring, total, DMA_TRACE_RING, count, 512, 256, [](const dma_trace_entry& e) { return e.sequence; },
        [](const dma_trace_entry&) { return true; }, add_dma);
}

void cmd_dma_trace_clear(int32_t id, const char*) { cleared(id, dma_trace_clear); }

// The DMA controller keeps no per-transfer CD-ROM record: the list is always empty.
void cmd_dma_cdrom_history(int32_t id, const char*) {
    // Keeps the members of the ring lists, so a client can read it with the same code.
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":0,\"oldest\":0,\"entries\":[],\"emitted\":0}", id);
}

void cmd_warm_cd_route(int32_t id, const char* request) {
    const int32_t enable = debug_arg_int(request, "enable", -1);
    // Only 0 and 1 change the setting. A missing argument or another value makes the command a
    // plain query, and the reply is built after the change.
    if (enable == 0 || enable == 1) cdrom_routes_enable(enable);
    char fragment[1024];
    if (cdrom_routes_json(fragment, sizeof fragment) <= 0) fragment[0] = '\0';
    debug_reply("{\"id\":%d,\"ok\":true,%s}\n", id, fragment);
}
