// Event control block and watch commands: the kernel's EvCB table read live from guest
// memory, the walk trace that nothing records, and the table of watched addresses.
#include <cstdint>

#include "core/bus/mem.h"
#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

// The distance between table entries. The snapshot reads just the first five words, 20 of these 28
// bytes.
constexpr uint32_t kEntryBytes = 28;
constexpr uint32_t kMaxEntries = 32;
constexpr int kWatchSlots = 8;

// One watched address, with the byte found there when the watch was set.
struct Watch {
    uint32_t address, value, active;
};
// Shared by the watch and unwatch commands. Static storage starts zeroed, so every slot begins
// free.
Watch watches[kWatchSlots];

// Builds a little-endian word from single bytes, so the address needs no alignment: bytes 78 56 34
// 12 give 0x12345678.
uint32_t read_word(uint32_t addr) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < 4; ++i) v |= uint32_t(mem_read8(addr + i) & 0xFF) << (8 * i);
    return v;
}

}  // namespace

void cmd_evcb_snapshot(int32_t id, const char*) {
    const cpu_state* cpu = debug_context();
    if (!cpu) return debug_reply_error(id, "no cpu ptr");
    // The table's address and its size in bytes are read from these two words in guest memory on
    // every call.
    const uint32_t table = read_word(0x120);
    const uint32_t bytes = read_word(0x124);
    // Whole entries only, at most 32: 448 bytes give 16 entries, while 1000 bytes would give 35
    // and are cut to 32.
    const uint32_t count = bytes / kEntryBytes < kMaxEntries ? bytes / kEntryBytes : kMaxEntries;
    // Reduces the guest pointer to a RAM offset below 8 MiB. With a RAM mask of 0x1FFFFF,
    // 0x8000E004 becomes 0xE004. The reply still shows the unmasked pointer.
    const uint32_t base = table & mem_ram_mask() & 0x7FFFFF;
    // From here the reply goes out in pieces and the newline comes only with the last one. An
    // error has to be reported before this point, or it would land inside a half-written object.
    debug_reply("{\"id\":%d,\"ok\":true,\"snapshot\":", id);
    debug_reply("{\"seq\":%llu,\"fn_entry_seq\":%llu,\"tag\":\"%s\",\"evcb_base\":\"0x%08X\",\"evcb_total_bytes\":%u,"
                "\"entry_count\":%u,\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"v0\":\"0x%08X\",\"counter_7514\":%u,"
                "\"flag_755A\":\"0x%08X\",\"flag_75C0\":\"0x%08X\",\"frame\":%u,\"entries\":[",
                ~0ull, ~0ull, "entry", table, bytes, count, cpu->r[4], cpu->r[5], cpu->r[2], read_word(0x7514),
                uint32_t(mem_read8(0x755A) & 0xFF), read_word(0x75C0), uint32_t(guest_frame()));
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w[5] = {};
        const uint32_t at = base + kEntryBytes * i;
        // An entry that would run past the end of RAM is not read. It is still listed, with zeros,
        // so "i" keeps matching the table position.
        if (at + kEntryBytes <= mem_ram_size())
            for (uint32_t k = 0; k < 5; ++k) w[k] = read_word(at + 4 * k);
        if (i) debug_reply_text(",");
        debug_reply("{\"i\":%u,\"class\":\"0x%08X\",\"status\":\"0x%08X\",\"spec\":\"0x%08X\",\"mode\":\"0x%08X\","
                    "\"fhandler\":\"0x%08X\"}",
                    i, w[0], w[1], w[2], w[3], w[4]);
    }
    debug_reply_text("]}");
    debug_reply_text("}\n");
}

void cmd_evcb_walk_dump(int32_t id, const char*) { debug_reply_error(id, "evcb ring not allocated"); }

void cmd_evcb_walk_stats(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"entry_count\":%llu,\"exit_count\":%llu,\"unwound_count\":%llu,"
                "\"pending_active\":%d,\"ring_cap\":%d,\"max_entries\":%d}\n",
                id, 0ull, 0ull, 0ull, 0ull, 0, 4096, int(kMaxEntries));
}

void cmd_watch(int32_t id, const char* request) {
    uint32_t addr = 0;
    if (!arg_hex_required(id, request, "addr", &addr, "missing addr")) return;
    // Takes the first free slot without looking for duplicates, so watching one address twice uses
    // two slots.
    for (int i = 0; i < kWatchSlots; ++i) {
        if (watches[i].active) continue;
        // The address is kept as given, unmasked, and value holds the byte as it is at this
        // moment.
        watches[i] = {addr, uint32_t(mem_read8(addr) & 0xFF), 1};
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%08X\"}", id, i, addr);
    }
    debug_reply_error(id, "all watchpoint slots full (max 8)");
}

void cmd_unwatch(int32_t id, const char* request) {
    uint32_t addr = 0;
    if (!arg_hex_required(id, request, "addr", &addr, "missing addr")) return;
    // Frees the first match only, so an address watched twice needs two calls. The comparison is
    // exact: 0x80001000 does not match 0x00001000.
    for (Watch& w : watches)
        if (w.active && w.address == addr) {
            // Clearing the flag is enough to free the slot. The other entries don't move, so slot
            // numbers already given out stay valid.
            w.active = 0;
            return debug_reply_ok(id);
        }
    debug_reply_error(id, "watchpoint not found");
}
