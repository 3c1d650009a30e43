// The basic machine commands: ping, frame, quit, registers, RAM, game options and the
// two per-frame recorders that nothing feeds.
#include <algorithm>
#include <cstdint>

#include "config/settings/game_options.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/time/vblank.h"
#include "debug/machine/dispatch_logs.h"
#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_internal.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

unsigned long long frame_number() { return (unsigned long long)vblank_count(); }

// The frame capture of record_frame; no component adds records.
struct FrameCapture {
    int64_t armed = -1;
    uint32_t records = 0, overflow = 0;
};
FrameCapture capture;
int32_t fingerprint_reset_on_load;

// The two listings of the frame capture; with no records both lists stay empty.
void capture_listing(int32_t id, const char* request, size_t entry_bytes, bool reads_overflow) {
    const int32_t count = debug_arg_range(request, "count", 1500, 1, 4000);
    const int32_t offset = std::max(debug_arg_int(request, "offset", 0), 0);
    ReplyText t(size_t(count) * entry_bytes + 512);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"frame\":%lld,\"total\":%u,", id, (long long)capture.armed, capture.records);
    if (reads_overflow) t.add("\"overflow\":%u,", capture.overflow);
    t.add("\"offset\":%d,\"entries\":[]}\n", offset);
    t.send();
}

}  // namespace

void cmd_ping(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"dispatch_miss_total\":%llu,\"dispatch_miss_unique\":%d,"
                "\"segment_miss_total\":%llu}",
                id, frame_number(), (unsigned long long)debug_miss_log_total(), debug_miss_log_unique(),
                (unsigned long long)debug_segment_miss_total());
}

void cmd_frame(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true,\"frame\":%llu}", id, frame_number()); }

// The answer goes out first; the end follows once the dispatcher marked it answered.
void cmd_quit(int32_t id, const char*) {
    debug_reply_ok(id);
    request_quit(in_fatal_halt() ? QuitRequest::stop_transport : QuitRequest::orderly);
}

void cmd_get_registers(int32_t id, const char*) {
    const cpu_state* cpu = debug_context();
    if (!cpu) return debug_reply_error(id, "no cpu");
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"gpr\":[", id, frame_number());
    for (int i = 0; i < 32; ++i) t.add("%s\"0x%08X\"", i ? "," : "", cpu->r[i]);
    t.add("],\"hi\":\"0x%08X\",\"lo\":\"0x%08X\",\"cop0_sr\":\"0x%08X\",\"cop0_cause\":\"0x%08X\",\"cop0_epc\":"
          "\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pc\":\"0x%08X\"}",
          cpu->hi, cpu->lo, cpu->cop0[COP0_SR], cpu->cop0[COP0_CAUSE], cpu->cop0[COP0_EPC], irq_stat(), irq_mask(),
          cpu->pc);
    t.send();
}

// A negative length or a number past 32 bits is refused; 0 reads one byte and a length
// past main RAM reads all of it.
void cmd_read_ram(int32_t id, const char* request) {
    uint32_t addr = 0;
    if (!arg_hex_required(id, request, "addr", &addr, "missing addr")) return;
    int64_t asked = 1;
    if (!arg_number(id, request, "len", DEBUG_NUMBER_C, 0, 0xFFFFFFFFll, &asked)) return;
    const int32_t len = int32_t(std::min<int64_t>(std::max<int64_t>(asked, 1), mem_ram_size()));
    ReplyText t(size_t(len) * 2 + 256);
    if (!t.ok()) return debug_reply_error(id, "alloc failed");
    t.add("{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"", id, addr, len);
    for (int32_t i = 0; i < len; ++i) t.add("%02x", mem_read8(addr + uint32_t(i)) & 0xFF);
    t.add("\"}");
    t.send();
}

void cmd_write_ram(int32_t id, const char* request) {
    uint32_t addr = 0, val = 0;
    if (!arg_hex_required(id, request, "addr", &addr, "missing addr")) return;
    if (!arg_hex_required(id, request, "val", &val, "missing val")) return;
    mem_host_write8(addr, val);
    debug_reply_ok(id);
}

void cmd_game_options(int32_t id, const char*) {
    char status[3072];
    game_options_status_json(status, sizeof status);
    debug_reply("{\"id\":%d,\"ok\":true,\"go\":%s}", id, status);
}

void cmd_frame_fingerprint(int32_t id, const char* request) {
    if (debug_arg_int(request, "reset_on_load", 0)) {
        fingerprint_reset_on_load = 1;
        debug_reply("{\"id\":%d,\"ok\":true,\"armed\":1}", id);
        return;
    }
    const int32_t count = debug_arg_range(request, "count", 1024, 1, 32768);
    ReplyText t(size_t(count) * 320 + 512);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const uint64_t records = 0;
    t.add("{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%u,\"entries\":[", id, (unsigned long long)records,
          unsigned(std::min<uint64_t>(records, 32768)));
    t.add("]}\n");
    t.send();
}

void cmd_record_frame(int32_t id, const char* request) {
    const int32_t frame = debug_arg_int(request, "frame", -1);
    capture = {frame < 0 ? -1 : frame, 0, 0};
    debug_reply("{\"id\":%d,\"ok\":true,\"armed_frame\":%lld,\"cur_frame\":%llu}", id, (long long)capture.armed,
                frame_number());
}

void cmd_record_frame_dump(int32_t id, const char* request) { capture_listing(id, request, 160, true); }

void cmd_record_reads_dump(int32_t id, const char* request) { capture_listing(id, request, 112, false); }

void cmd_synth_recurse(int32_t, const char*) {}
