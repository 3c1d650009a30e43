// The BIOS side of the machine: the loaded image's identity, the backend and the
// kernel-call log, and the thread context ring; the console and BIOS-call logs,
// which nothing fills in this build, answer empty.
#include <algorithm>

#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/run_loop.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

const char* text_or_empty(const char* s) { return s ? s : ""; }

void hle_listing(int32_t id, int32_t tail, int32_t since, int32_t fn, int32_t route) {
    const uint64_t total = bios_call_log_total();
    const uint64_t kept = std::min<uint64_t>(total, BIOS_CALL_LOG_SIZE);
    uint64_t start;
    if (since < 0) start = total - std::min<uint64_t>(std::min<uint64_t>(uint64_t(tail), BIOS_CALL_LOG_SIZE), kept);
    else start = uint64_t(since) + BIOS_CALL_LOG_SIZE < total ? total - BIOS_CALL_LOG_SIZE : uint64_t(since);
    ReplyText t(8u << 20);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"start\":%llu,\"entries\":[", id, ull(total), ull(start));
    int written = 0, truncated = 0;
    for (uint64_t seq = start; seq < total; ++seq) {
        const bios_call_log_record* r = bios_call_log_entry(seq);
        if (!r || (fn >= 0 && r->function != uint32_t(fn)) || (route >= 0 && r->kind != uint32_t(route))) continue;
        if (t.length() > 0x7FFE00) {
            truncated = 1;
            break;
        }
        t.add("%s{\"seq\":%llu,\"cycle\":%llu,\"cycle_last\":%llu,\"vec\":\"0x%X\",\"fn\":\"0x%02X\",\"a0\":\"0x%08X\","
              "\"a1\":\"0x%08X\",\"a2\":\"0x%08X\",\"a3\":\"0x%08X\",\"ra\":\"0x%08X\",\"v0\":\"0x%08X\",\"repeat\":%u,"
              "\"tcb\":\"0x%08X\",\"exc\":%u,\"route\":%u}",
              sep(written++), ull(r->seq), ull(r->first_cycle), ull(r->last_cycle), r->vector, r->function, r->a[0],
              r->a[1], r->a[2], r->a[3], r->ra, r->result, r->repeat, r->tcb, r->in_handler, r->kind);
    }
    t.add("],\"truncated\":%d}\n", truncated);
    t.send();
}

}  // namespace

void cmd_bios_info(int32_t id, const char*) {
    const bios_descriptor* d = bios_backend_head();
    const uint32_t loaded = mem_bios_checksum();
    ReplyText t(1024);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"image_id\":\"%s\",\"sha256\":\"%s\",\"crc32\":\"%08X\",\"size\":%u,\"bundled\":%d,"
          "\"kbless_ram_lo\":\"0x%X\",\"kbless_ram_hi\":\"0x%X\",\"kbless_rom_off\":\"0x%X\","
          "\"shell_entry_phys\":\"0x%X\",\"deliver_event_ret\":\"0x%X\",\"image_wordsum\":\"%08X\","
          "\"loaded_wordsum\":\"%08X\",\"match\":%d}\n",
          id, text_or_empty(d->image_id), text_or_empty(d->sha256), d->crc32, d->size, d->image_ready ? 1 : 0,
          d->kbless_ram_lo, d->kbless_ram_hi, d->kbless_rom_off, d->shell_entry_phys, d->deliver_event_ret,
          d->image_wordsum, loaded, loaded == d->image_wordsum ? 1 : 0);
    t.send();
}

void cmd_hle_dump(int32_t id, const char* request) {
    const int32_t tail = debug_arg_int(request, "tail", 0);
    if (tail < 1)
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"backend\":\"%s\",\"boot_skip\":%d,\"boot_turbo_active\":%d,"
                                 "\"total\":%llu}\n",
                                 id, text_or_empty(bios_backend_name()), bios_boot_skipped(), bios_boot_skip_pending(),
                                 ull(bios_call_log_total()));
    hle_listing(id, tail, debug_arg_int(request, "since", -1), debug_arg_int(request, "fn", -1),
                debug_arg_int(request, "route", -1));
}

void cmd_thread_ctx_ring(int32_t id, const char* request) {
    const uint64_t total = tcb_ring_total();
    const uint64_t available = std::min<uint64_t>(total, TCB_RING_SIZE);
    const uint64_t count = std::min<uint64_t>(uint64_t(debug_arg_range(request, "count", 64, 0, 256)), available);
    ReplyText t(size_t(count) * 240 + 256);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, ull(total), ull(available));
    for (uint64_t seq = total - count; seq < total; ++seq) {
        const tcb_transfer_record* r = tcb_ring_entry(seq);
        if (!r) continue;
        t.add("%s{\"seq\":%u,\"frame\":%u,\"op\":\"%s\",\"tcb\":\"0x%08X\",\"resume_pc\":\"0x%08X\",\"sp\":\"0x%08X\","
              "\"ra\":\"0x%08X\",\"sr\":\"0x%08X\",\"epc\":\"0x%08X\"}",
              sep(int(seq - (total - count))), r->seq, r->frame, r->op ? "restore" : "save", r->tcb, r->resume_pc,
              r->sp, r->ra, r->sr, r->epc);
    }
    t.add("]}\n");
    t.send();
}

void cmd_guest_tty_dump(int32_t id, const char* request) {
    (void)debug_arg_int(request, "tail", 4096);  // the console log stays empty
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"tail\":%llu,\"hex\":\"\"}\n", id, 0ull, 0ull);
}

void cmd_bioscall_dump(int32_t id, const char* request) {
    if (debug_arg_int(request, "tail", 0) < 1)
        return (void)debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"unique\":%d,\"counts\":[]}\n", id, 0ull, 0);
    debug_reply("{\"id\":%d,\"ok\":true,\"total\":%llu,\"tail\":%d,\"entries\":[]}\n", id, 0ull,
                debug_arg_int(request, "tail", 0));
}
