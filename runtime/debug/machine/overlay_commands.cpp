// The overlay loader and native execution, as far as this build has them: no overlay
// loader is active and no shard is loaded, so the status, candidates, native ring and
// shadow comparison report the empty state. The switches the commands set, the probe
// request and the native-execution block list are kept here.
#include <cstring>

#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

constexpr int kBlockMax = 64;

struct OverlaySwitches {
    int32_t native_exec = 0, diff_mode = 0, irq_suppress = 0, ratelimit = 0;
    uint64_t suppressed = 0, suppressed_companion = 0;
    uint32_t probe_pc = 0;
} sw;

uint32_t blocked[kBlockMax];
int32_t blocked_count;
uint64_t blocked_hits;

// The event-granularity switch of native code: 1 conservative, 0 normal.
int32_t event_granularity;

void set_irq_suppress(int32_t flag, int32_t ratelimit) {
    sw.ratelimit = ratelimit;
    sw.suppressed = 0;
    sw.suppressed_companion = 0;
    sw.irq_suppress = flag;
}

void set_switch(int32_t id, int32_t& word, const char* key, int32_t on) {
    word = on;
    debug_reply("{\"id\":%d,\"ok\":true,\"%s\":%d}\n", id, key, on);
}

void block_add(uint32_t addr) {
    addr &= 0x1FFFFFFFu;
    for (int i = 0; i < blocked_count; ++i)
        if (blocked[i] == addr) return;
    if (blocked_count < kBlockMax) blocked[blocked_count++] = addr;
}

}  // namespace

void cmd_overlay_loader_status(int32_t id, const char*) {
    ReplyText t(4096);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"active\":0,\"registered\":0,\"regions_checked\":0,\"last_crc\":\"0x00000000\","
          "\"file_found\":0,\"cache_dir\":\"\",\"game_id\":\"\",\"last_msg\":\"\"",
          id);
    t.add(",\"regions\":0,\"loads\":0,\"invalidations\":0,\"revalidations\":0,\"unregistered_funcs\":0,"
          "\"dispatch_native\":0,\"dispatch_interp_fallback\":0,\"stale_blocked\":0,\"last_write_pc\":\"0x00000000\","
          "\"last_write_addr\":\"0x00000000\",\"last_write_size\":0");
    t.add(",\"r0_valid\":0,\"r0_writes_since_invalid\":0,\"r0_fn_lo\":\"0x00000000\",\"r0_fn_hi\":\"0x00000000\","
          "\"r0_crc_live\":\"0x00000000\",\"reval_attempts\":0,\"reval_crc_miss\":0,\"last_reval_crc\":\"0x00000000\","
          "\"gen_fastpath\":0,\"range_links\":0,\"range_index_overflow\":0,\"lazy_manifests\":0,"
          "\"lazy_manifest_overflow\":0,\"candidate_overflow\":0,\"pair_aliases\":0,\"segment_alias_interp\":0,"
          "\"segment_native\":0");
    t.add(",\"irq_need_defer\":0,\"irq_need_delivery\":0,\"irq_skip_none\":0,\"irq_skip_sr\":0,"
          "\"irq_skip_cooldown\":0,\"irq_skip_nested\":0");
    t.add(",\"ci_skip_unit\":0,\"ci_skip_supp\":%llu,\"ci_skip_none\":0,\"ci_skip_sr\":0,\"ci_skip_deliv\":0,"
          "\"ci_enter\":0,\"call_unit_depth\":0",
          ull(sw.suppressed));
    t.add(",\"image_warm_loaded\":0,\"image_warm_pending\":0}\n");
    t.send();
}

void cmd_overlay_candidates(int32_t id, const char* request) {
    uint32_t pc = 0;
    bool at = false;
    if (!arg_hex(id, request, "pc", &pc, &at)) return;
    const char* list = !at ? "[]" : debug_arg_int(request, "lazy", 0) ? "{\"recovered_region\":-1,\"entries\":[]}" : "[]";
    debug_reply("{\"id\":%d,\"ok\":true,\"candidates\":%s}\n", id, list);
}

void cmd_overlay_static_entries(int32_t id, const char*) {
    debug_reply_error(id, "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)");
}

void cmd_overlay_native_ring(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"ring\":{\"native_exec\":%d,\"calls_total\":0,\"would_run\":0,"
                "\"in_progress\":0,\"recent\":[]}}",
                id, sw.native_exec);
}

void cmd_overlay_native_on(int32_t id, const char*) { set_switch(id, sw.native_exec, "native_exec", 1); }

void cmd_overlay_native_off(int32_t id, const char*) { set_switch(id, sw.native_exec, "native_exec", 0); }

void cmd_overlay_native_block(int32_t id, const char* request) {
    if (debug_arg_int(request, "clear", 0)) {
        blocked_count = 0;
        blocked_hits = 0;
    }
    uint32_t addr = 0;
    bool given = false;
    if (!arg_hex(id, request, "addr", &addr, &given)) return;
    if (given) block_add(addr);
    ReplyText t(1200);
    if (!t.ok()) return debug_reply_error(id, "oom");
    t.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"hits\":%llu,\"blocked\":[", id, blocked_count, ull(blocked_hits));
    for (int i = 0; i < blocked_count; ++i) t.add("%s\"0x%08X\"", sep(i), blocked[i]);
    t.add("]}\n");
    t.send();
}

// A probe starts with count 0, outcome -2 and the chosen index and range counts -1;
// with no candidate regions it never advances.
void cmd_overlay_cps_probe(int32_t id, const char* request) {
    uint32_t addr = 0;
    bool given = false;
    if (!arg_hex(id, request, "addr", &addr, &given)) return;
    if (given) sw.probe_pc = addr & 0x1FFFFFFFu;
    debug_reply("{\"id\":%d,\"ok\":true,\"probe_pc\":\"0x%08X\",\"count\":%llu,\"chosen_addr\":\"0x%08X\",\"ci\":%d,"
                "\"chosen_nranges\":%d,\"cands_in_range\":%d,\"crc_matched\":%d,\"outcome\":%d}\n",
                id, sw.probe_pc, 0ull, 0u, -1, -1, -1, 0, -2);
}

void cmd_overlay_diff_on(int32_t id, const char*) { set_switch(id, sw.diff_mode, "diff_mode", 1); }

void cmd_overlay_diff_off(int32_t id, const char*) { set_switch(id, sw.diff_mode, "diff_mode", 0); }

void cmd_overlay_shadow_dump(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"shadow\":{\"diff_mode\":%d,\"shadow_calls\":0,\"divergences\":0,"
                "\"skipped_device\":0,\"interior_gated\":0,\"in_shadow\":0,\"native_exec\":%d,\"escapes\":0,"
                "\"escapes_native\":0,\"records\":[]}}\n",
                id, sw.diff_mode, sw.native_exec);
}

void cmd_overlay_shadow_detail(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"detail\":{\"captured\":0,\"addr\":\"0x00000000\",\"regs\":[],"
                "\"hi\":{\"native\":\"0x00000000\",\"interp\":\"0x00000000\"},"
                "\"lo\":{\"native\":\"0x00000000\",\"interp\":\"0x00000000\"}}}\n",
                id);
}

// The fingerprint log holds no record: the file is an empty array.
void cmd_overlay_fp_dump(int32_t id, const char* request) {
    char path[512];
    if (!debug_arg_str(request, "path", path, sizeof path)) std::snprintf(path, sizeof path, "overlay_fp.json");
    const char* error = nullptr;
    FILE* f = debug_file_open(path, "wb", &error);
    if (!f) return debug_reply_error(id, error);
    std::fputs("[]", f);
    if (std::fclose(f) != 0) return debug_reply_error(id, "write failed");
    const int32_t entries = 0;
    char shown[1024];
    debug_json_escape(path, shown, sizeof shown);
    debug_reply("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, shown, entries);
}

void cmd_overlay_irq_suppress_on(int32_t id, const char*) {
    set_irq_suppress(1, 0);
    debug_reply("{\"id\":%d,\"ok\":true,\"irq_suppress\":1}\n", id);
}

void cmd_overlay_irq_suppress_off(int32_t id, const char*) {
    const uint64_t was = sw.suppressed;
    set_irq_suppress(0, 0);
    debug_reply("{\"id\":%d,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":%llu}\n", id, ull(was));
}

void cmd_overlay_irq_ratelimit(int32_t id, const char* request) {
    int32_t n = debug_arg_int(request, "n", 1);
    if (n < 1) n = 1;
    set_irq_suppress(1, n);
    debug_reply("{\"id\":%d,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":%d}\n", id, n);
}

void cmd_overlay_native_event_granularity(int32_t id, const char* request) {
    char mode[32];
    if (!debug_arg_str(request, "mode", mode, sizeof mode))
        return debug_reply_error(id, "missing mode (conservative|normal)");
    event_granularity = std::strcmp(mode, "conservative") == 0 ? 1 : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"event_granularity\":\"%s\"}\n", id,
                event_granularity ? "conservative" : "normal");
}
