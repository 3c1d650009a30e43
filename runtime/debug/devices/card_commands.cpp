// Memory-card commands: card image bytes, the card transactions, the read log and the
// data-write trace that the card protocol and the bus feed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"
#include "devices/sio/card_log.h"
#include "devices/sio/memcard.h"
#include "devices/sio/sio_diag.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

// Turns the stored end code into its reply word. The order of the names is the mapping, so a name
// may only be appended, never moved: 1 gives "success", 3 gives "abort_reset".
const char* end_reason(uint8_t reason) {
    static const char* const names[] = {"open",        "success",       "abort_reselect", "abort_reset",
                                        "abort_slot",  "abort_bad_cmd", "abort_other"};
    // The 7 is the length of names and must change with it. A larger bound would read past the
    // array, a smaller one would hide the last names. A code of 7 or more gives "unknown".
    return reason < 7 ? names[reason] : "unknown";
}

// Writes only the elements, the caller supplies the brackets. The comma goes before each element
// but the first, so n of 0 leaves a valid empty list and bytes 81 52 give "0x81","0x52".
void byte_list(const uint8_t* bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        if (i) debug_reply_text(",");
        debug_reply("\"0x%02X\"", bytes[i]);
    }
}

// One transaction, one reply line per element.
void transaction(const sio_card_capture& c, bool live) {
    // The arguments must follow the order of the format's members, since a printf-style call pairs
    // them by position alone. This piece ends inside the open tx array, which the calls below fill
    // and close.
    debug_reply("{\"txn_seq\":%u,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":\"0x%04X\",\"bytes\":%u,\"acks\":%u,"
                "\"start_byte_seq\":%u,\"end_byte_seq\":%u,\"start_func\":\"0x%08X\",\"end_func\":\"0x%08X\","
                "\"end_reason\":\"%s\",\"terminal_state\":%u,\"live\":%s,\"tx\":[",
                c.txn_seq, c.slot, c.cmd, c.sector, c.bytes, c.acks, c.start_byte_seq, c.end_byte_seq, c.start_func,
                c.end_func, end_reason(c.end_reason), c.terminal_state, live ? "true" : "false");
    // The "bytes" member above carries the full count, while both lists stop at SIO_CAPTURE_BYTES.
    // A client can tell a cut capture by a list shorter than "bytes".
    const uint32_t n = std::min<uint32_t>(c.bytes, SIO_CAPTURE_BYTES);
    byte_list(c.tx, n);
    debug_reply_text("],\"rx\":[");
    byte_list(c.rx, n);
    debug_reply_text("]}");
}

}  // namespace

// Checks the arguments, copies the bytes out, then builds the whole reply in a buffer. Each error
// returns before the send at the end, so a request gets either an error or a dump.
void cmd_card_buffer_dump(int32_t id, const char* request) {
    const int32_t slot = debug_arg_int(request, "slot", 0);
    const int32_t offset = debug_arg_int(request, "offset", 0);
    const int32_t len = debug_arg_int(request, "len", 256);
    if (slot != 0 && slot != 1) return debug_reply_error(id, "bad slot");
    // An offset equal to MEMCARD_SIZE passes this test. It leaves n at 0 below, skips the peek and
    // ends in the "slot empty or read failed" reply.
    if (offset < 0 || uint32_t(offset) > MEMCARD_SIZE) return debug_reply_error(id, "bad offset");
    if (len < 1) return debug_reply_error(id, "bad len");
    // Cuts the length at the end of the card: an offset 16 bytes before the end with len 256 gives
    // n of 16. The subtraction can't wrap, because the offset was checked against MEMCARD_SIZE
    // first.
    const uint32_t n = std::min<uint32_t>(uint32_t(len), MEMCARD_SIZE - uint32_t(offset));
    std::vector<uint8_t> bytes(std::max<uint32_t>(n, 1));
    const uint32_t copied = n ? memcard_peek(slot, uint32_t(offset), n, bytes.data()) : 0;
    if (copied == 0) return debug_reply_error(id, "slot empty or read failed");
    // Two hex digits for each copied byte, plus 256 for the members around them. A full default
    // request of 256 bytes reserves 768.
    ReplyText t(size_t(copied) * 2 + 256);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    // "len" is the number of bytes copied, not the number asked for, so it matches the hex text
    // that follows.
    t.add("{\"id\":%d,\"ok\":true,\"slot\":%d,\"offset\":%d,\"len\":%d,\"hex\":\"", id, slot, offset, int(copied));
    for (uint32_t i = 0; i < copied; ++i) t.add("%02x", bytes[i]);
    t.add("\"}");
    t.send();
}

// Lists the newest closed transactions oldest first, then the one in progress, if there is one.
// The reply is streamed in pieces, so nothing after the first piece may turn into an error reply.
void cmd_card_txn_dump(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 16, 1, int32_t(SIO_CAPTURE_RING));
    const int32_t slot = debug_arg_int(request, "slot", -1);
    uint64_t total = 0;
    uint32_t open = 0;
    const sio_card_capture* ring = sio_card_capture_ring(nullptr, &total, &open);
    // The window can't exceed what was closed, what the ring holds or what was asked for. Being no
    // larger than total, n also keeps total - n below from wrapping.
    const uint64_t n = std::min<uint64_t>({total, SIO_CAPTURE_RING, uint64_t(count)});
    debug_reply("{\"id\":%d,\"ok\":true,\"total_closed\":%u,\"open\":%s,\"slot_filter\":%d,\"count\":%d,\"entries\":[",
                id, uint32_t(total), open ? "true" : "false", slot, int(n));
    int emitted = 0;
    // The slot filter runs after the window is chosen, so filtered records still use up places:
    // with count 16 and 10 of those on the other slot, 6 closed ones are listed. A negative slot
    // lets both through. The counter rises only for records that pass, which keeps the commas
    // right.
    auto emit = [&](const sio_card_capture& c, bool live) {
        if (slot >= 0 && c.slot != uint32_t(slot)) return;
        if (emitted++) debug_reply_text(",");
        transaction(c, live);
    };
    // k is a running number and the modulo turns it into a ring position. With total 20 and n 16
    // it visits 4 to 19, the oldest of the window first.
    for (uint64_t k = total - n; k < total; ++k) emit(ring[k % SIO_CAPTURE_RING], false);
    // The transaction in progress is outside the window and comes last, marked live, so "emitted"
    // can be one more than "count".
    if (const sio_card_capture* current = sio_card_capture_current()) emit(*current, true);
    // "emitted" closes the reply because the filter's result is known only after the walk, while
    // "count" was already sent as the size of the window.
    debug_reply("],\"emitted\":%d}\n", emitted);
}

void cmd_card_read_summary(int32_t id, const char*) {
    const card_read_entry* entries = nullptr;
    const uint32_t count = card_read_log_entries(&entries);
    ReplyText t(16384);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"count\":%u,\"cap\":%d,\"entries\":[", id, count, CARD_READ_LOG_SIZE);
    // Stopping at 15872 leaves 512 of the 16384 bytes for the entry being added and the closing
    // brackets. "count" was written before the loop, so a long log can show fewer entries than it
    // says.
    for (uint32_t i = 0; i < count && t.length() < 15872; ++i) {
        const card_read_entry& e = entries[i];
        // 16 bytes at two digits each, plus the terminator, make 33.
        char peek[33];
        // Each call writes two digits and a terminator, and the next call overwrites that
        // terminator. The last one starts at 30 and puts its terminator at 32, the final element.
        for (int k = 0; k < 16; ++k) std::snprintf(peek + 2 * k, 3, "%02X", e.data[k]);
        t.add("%s{\"seq\":%llu,\"cyc\":%llu,\"slot\":%u,\"cmd\":\"0x%02X\",\"sector\":%u,\"checksum\":\"0x%02X\","
              "\"data_idx\":%u,\"current_func\":\"0x%08X\",\"last_store_pc\":\"0x%08X\",\"dest_ram\":\"0x%08X\","
              "\"data_peek\":\"%s\"}",
              sep(int(i)), ull(e.seq), ull(e.cycle), e.slot, e.cmd, e.sector, e.checksum, e.data_index,
              e.current_func, e.last_store_pc, e.dest_ram, peek);
    }
    t.add("]}");
    t.send();
}

void cmd_card_read_summary_reset(int32_t id, const char*) {
    card_read_log_reset();
    debug_reply("{\"id\":%d,\"ok\":true}\n", id);
}

// Lists the newest writes oldest first from the ring lent by card_data_writes_view. Both the
// number available and the requested count limit the window.
void cmd_card_data_writes(int32_t id, const char* request) {
    const int32_t count = debug_arg_range(request, "count", 256, 1, int32_t(CARD_DATA_WRITE_RING));
    const card_data_write* ring = nullptr;
    uint64_t total = 0;
    uint32_t index = 0;
    const uint32_t avail = card_data_writes_view(&ring, &total, &index);
    const uint32_t n = std::min<uint32_t>(avail, uint32_t(count));
    ReplyText t(65536);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"total_seq\":%llu,\"avail\":%u,\"count\":%d,\"entries\":[", id, ull(total), avail,
          int(n));
    // The limit leaves 512 of the 65536 bytes for one more entry and the tail. As the walk is
    // oldest first, the newest writes are the ones left out when the text fills up.
    for (uint32_t k = 0; k < n && t.length() < 65024; ++k) {
        // index is taken as the slot after the newest write, so the window starts n slots before
        // it. The ring size is added first to keep the unsigned subtraction from wrapping: index 2
        // with n 5 visits the last three slots, then 0 and 1.
        const card_data_write& w = ring[(index + CARD_DATA_WRITE_RING - n + k) % CARD_DATA_WRITE_RING];
        t.add("%s{\"seq\":%llu,\"cyc\":%llu,\"addr\":\"0x%08X\",\"value\":\"0x%08X\",\"width\":%u,\"mc_state\":%u,"
              "\"mc_idx\":%u,\"slot\":%u,\"store_pc\":\"0x%08X\",\"func\":\"0x%08X\"}",
              sep(int(k)), ull(w.seq), ull(w.cycle), w.addr, w.value, w.width, w.mc_state, w.mc_index, w.slot,
              w.store_pc, w.func);
    }
    t.add("]}");
    t.send();
}

void cmd_card_data_writes_reset(int32_t id, const char*) {
    card_data_write_reset();
    debug_reply("{\"id\":%d,\"ok\":true}\n", id);
}

// The guest-write trace has no recorder in this build: its total stays 0.
void cmd_card_trace_dump(int32_t id, const char* request) {
    const int32_t count = std::min(debug_arg_int(request, "count", 200), 65536);
    uint32_t lo = 0, hi = 0;
    bool has_lo = false, has_hi = false;
    // A failed parse ends the handler with no further reply. The || also skips addr_hi once
    // addr_lo has failed, so arg_hex can't fail twice for one request.
    if (!arg_hex(id, request, "addr_lo", &lo, &has_lo) || !arg_hex(id, request, "addr_hi", &hi, &has_hi)) return;
    // Presence is tracked apart from the value, so a bound given as 0 still counts as a filter.
    const bool filtered = has_lo || has_hi;
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%d,\"filtered\":%d,\"entries\":[]}\n", id, 0ull,
                count, filtered ? 1 : 0);
}
