// The overlay loader and native execution commands: the loader's state, its candidates,
// its native calls, its probe, its shadow comparison, its fingerprint log and its
// switches, and the event granularity of native code. The static entry list is never
// linked into this program.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_text.h"
#include "core/time/irq_delivery.h"
#include "core/time/sched.h"
#include "overlays/overlay_loader.h"

using namespace debug_detail;

namespace {

// The text with backslashes and double quotes escaped, cut to at most `most` characters.
void add_escaped(ReplyText& r, const char* s, size_t most) {
    // Here n counts source characters, not bytes written: an escaped character counts once
    // although it puts out two, and a dropped control character counts too. The loop stops once n
    // + 2 exceeds the limit, so a limit of 64 takes at most 63 characters from s.
    size_t n = 0;
    for (; *s && n + 2 <= most; ++s, ++n) {
        // The cast to unsigned char in the next test matters: where char is signed, bytes from
        // 0x80 up would be negative and UTF-8 text would be dropped along with the control
        // characters.
        if (*s == '\\' || *s == '"') r.add("\\%c", *s);
        else if (static_cast<unsigned char>(*s) >= 0x20) r.add("%c", *s);
    }
}

// A JSON text of the loader's written into an area of `size`, wrapped as `key`.
void reply_text(int32_t id, const char* key, size_t size, int (*write)(char*, size_t)) {
    // On the heap because callers ask for as much as 2 MiB, too much for a stack array.
    char* text = static_cast<char*>(std::malloc(size));
    if (!text) return debug_reply_error(id, "oom");
    // The writer must leave complete, null-terminated JSON, since its result is not used and the
    // text is pasted in unquoted as the value of the key.
    write(text, size);
    // The extra 64 bytes hold the wrapper: with an 11-character id and the key "candidates" it
    // takes 43 characters and the terminator.
    ReplyText r(size + 64);
    r.add("{\"id\":%d,\"ok\":true,\"%s\":%s}\n", id, key, text);
    // By now r holds its own formatted copy, so the source can go before the send.
    std::free(text);
    r.send();
}

// The writers passed to reply_text take only a buffer and a size, so the address reaches the two
// adapters below through this variable. cmd_overlay_candidates sets it just before the call, and
// two such requests must not overlap.
uint32_t candidates_pc;
int candidates_at(char* text, size_t size) { return overlay_candidates_at(candidates_pc, text, size); }
int lazy_candidates_at(char* text, size_t size) { return overlay_lazy_candidates_at(candidates_pc, text, size); }

// The value is the one the caller passes in, not one read back from the loader.
void reply_switch(int32_t id, const char* key, int value) {
    ReplyText r(128);
    r.add("{\"id\":%d,\"ok\":true,\"%s\":%d}\n", id, key, value);
    r.send();
}

}  // namespace

// The reply is one JSON object built piece by piece, so each piece must begin with its own comma
// and only the last may close the brace. The loader's counters are copied once at the top. Many
// reply keys differ from the field that feeds them, so check the argument list and not the key
// when changing one.
void cmd_overlay_loader_status(int32_t id, const char*) {
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    ReplyText r(4096);
    // The object is left inside an open string here; the cache folder is added escaped and the
    // next piece closes the quote.
    r.add("{\"id\":%d,\"ok\":true,\"active\":%d,\"registered\":%d,\"regions_checked\":%d,\"last_crc\":\"0x%08X\","
          "\"file_found\":%d,\"cache_dir\":\"",
          id, c.active, c.valid, c.checked_regions, c.last_crc, c.demand_load);
    add_escaped(r, overlay_cache_root(), 766);
    r.add("\",\"game_id\":\"");
    add_escaped(r, overlay_game_id(), 64);
    r.add("\",\"last_msg\":\"");
    add_escaped(r, overlay_last_message(), 510);
    r.add("\"");
    uint32_t checked[8];
    const int count = overlay_checked_region_list(checked, 8);
    // With no checked region the key "checked" is left out altogether, not sent as an empty array.
    // The loop is also bounded by 8, the size of the local array, whatever count says.
    if (count > 0) {
        r.add(",\"checked\":[");
        for (int i = 0; i < count && i < 8; ++i) r.add("%s\"0x%08X\"", i ? "," : "", checked[i]);
        r.add("]");
    }
    r.add(",\"regions\":%d,\"loads\":%u,\"invalidations\":%u,\"revalidations\":%u,\"unregistered_funcs\":%u,"
          "\"dispatch_native\":%llu,\"dispatch_interp_fallback\":%llu,\"stale_blocked\":%llu,"
          "\"last_write_pc\":\"0x%08X\",\"last_write_addr\":\"0x%08X\",\"last_write_size\":%u",
          c.candidates, unsigned(c.libraries), c.transitions, c.revalidations, c.no_manifest,
          (unsigned long long)c.native_dispatches, (unsigned long long)c.misses, (unsigned long long)c.stale_marks,
          c.last_selfmod_pc, c.last_selfmod_addr, c.last_selfmod_len);
    r.add(",\"r0_valid\":%d,\"r0_writes_since_invalid\":%u,\"r0_fn_lo\":\"0x%08X\",\"r0_fn_hi\":\"0x%08X\","
          "\"r0_crc_live\":\"0x%08X\",\"reval_attempts\":%u,\"reval_crc_miss\":%u,\"last_reval_crc\":\"0x%08X\","
          "\"gen_fastpath\":%llu,\"range_links\":%d",
          c.r0_valid, c.r0_writes, c.r0_lo, c.r0_hi, c.r0_crc_live, c.crc_recomputes, c.crc_misses, c.last_crc,
          (unsigned long long)c.fast_accepts, c.page_nodes);
    r.add(",\"range_index_overflow\":%d,\"lazy_manifests\":%d,\"lazy_manifest_overflow\":%d,"
          "\"candidate_overflow\":%llu,\"pair_aliases\":%u,\"segment_alias_interp\":%llu,\"segment_native\":%llu",
          c.page_overflow, c.rows, c.row_overflow, (unsigned long long)c.dropped, c.duplicates,
          (unsigned long long)c.misses_high, (unsigned long long)c.hits_high);
    // These figures come from the interrupt delivery code, not from the loader's counters.
    irq_check_counts q;
    irq_check_counters(&q);
    r.add(",\"irq_need_defer\":%llu,\"irq_need_delivery\":%llu,\"irq_skip_none\":%llu,\"irq_skip_sr\":%llu,"
          "\"irq_skip_cooldown\":%llu,\"irq_skip_nested\":%llu",
          (unsigned long long)q.need_defer, (unsigned long long)q.need_delivery, (unsigned long long)q.skip_none,
          (unsigned long long)q.skip_sr, (unsigned long long)q.skip_cooldown, (unsigned long long)q.skip_nested);
    // The keys are tied to the array by position, 0 for ci_skip_unit up to 5 for ci_enter, so a
    // change in the order of the outcomes must be made here too.
    const uint64_t* o = c.irq_outcome;
    r.add(",\"ci_skip_unit\":%llu,\"ci_skip_supp\":%llu,\"ci_skip_none\":%llu,\"ci_skip_sr\":%llu,"
          "\"ci_skip_deliv\":%llu,\"ci_enter\":%llu,\"call_unit_depth\":%d",
          (unsigned long long)o[0], (unsigned long long)o[1], (unsigned long long)o[2], (unsigned long long)o[3],
          (unsigned long long)o[4], (unsigned long long)o[5], overlay_unit_depth());
    long warm_mapped = 0, warm_pending = 0;
    overlay_warm_counts(&warm_mapped, &warm_pending);
    r.add(",\"image_warm_loaded\":%ld,\"image_warm_pending\":%ld}\n", warm_mapped, warm_pending);
    r.send();
}

// Without "pc" the whole candidate list is sent and "lazy" has no effect; with it, "lazy" picks
// which of the two adapters looks up that address.
void cmd_overlay_candidates(int32_t id, const char* request) {
    const bool at = debug_arg_hex(request, "pc", &candidates_pc);
    const bool lazy = debug_arg_int(request, "lazy", 0) != 0;
    reply_text(id, "candidates", 64 * 1024,
               !at ? overlay_candidate_list : lazy ? lazy_candidates_at : candidates_at);
}

void cmd_overlay_static_entries(int32_t id, const char*) {
    debug_reply_error(id, "no static overlay dispatcher linked (GAME_OVERLAY_STATIC_C unset)");
}

void cmd_overlay_native_ring(int32_t id, const char*) { reply_text(id, "ring", 2u << 20, overlay_native_ring_json); }

void cmd_overlay_native_on(int32_t id, const char*) {
    overlay_set_native_exec(1);
    reply_switch(id, "native_exec", 1);
}

void cmd_overlay_native_off(int32_t id, const char*) {
    overlay_set_native_exec(0);
    reply_switch(id, "native_exec", 0);
}

// The clear runs before the add, so a request with both leaves a list holding just the new
// address. With neither, the command only reports.
void cmd_overlay_native_block(int32_t id, const char* request) {
    if (debug_arg_int(request, "clear", 0)) overlay_native_block_clear();
    uint32_t addr = 0;
    if (debug_arg_hex(request, "addr", &addr)) overlay_native_block_add(addr);
    uint32_t list[64];
    const int count = overlay_native_block_list(list, 64);
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    // Enough for a full list: 64 entries of at most 13 characters, comma and quotes included, take
    // 832, and the rest is for the header.
    ReplyText r(1200);
    r.add("{\"id\":%d,\"ok\":true,\"count\":%d,\"hits\":%llu,\"blocked\":[", id, count,
          (unsigned long long)c.block_hits);
    for (int i = 0; i < count && i < 64; ++i) r.add("%s\"0x%08X\"", i ? "," : "", list[i]);
    r.add("]}\n");
    r.send();
}

// With "addr" the probe is pointed there before its record is read; without it the setting is left
// alone, so a later request can read the record without setting it again.
void cmd_overlay_cps_probe(int32_t id, const char* request) {
    uint32_t addr = 0;
    if (debug_arg_hex(request, "addr", &addr)) overlay_probe_set(addr);
    const overlay_probe_record p = overlay_probe_result();
    ReplyText r(320);
    r.add("{\"id\":%d,\"ok\":true,\"probe_pc\":\"0x%08X\",\"count\":%llu,\"chosen_addr\":\"0x%08X\",\"ci\":%d,"
          "\"chosen_nranges\":%d,\"cands_in_range\":%d,\"crc_matched\":%d,\"outcome\":%d}\n",
          id, p.pc, (unsigned long long)p.count, p.chosen_addr, p.ci, p.chosen_nranges, p.cands_in_range, p.crc_matched,
          p.outcome);
    r.send();
}

void cmd_overlay_diff_on(int32_t id, const char*) {
    overlay_set_diff_mode(1);
    reply_switch(id, "diff_mode", 1);
}

void cmd_overlay_diff_off(int32_t id, const char*) {
    overlay_set_diff_mode(0);
    reply_switch(id, "diff_mode", 0);
}

void cmd_overlay_shadow_dump(int32_t id, const char*) { reply_text(id, "shadow", 256 * 1024, overlay_shadow_json); }
void cmd_overlay_shadow_detail(int32_t id, const char*) { reply_text(id, "detail", 8192, overlay_shadow_detail_json); }
void cmd_overlay_fp_dump(int32_t id, const char* request) {
    char path[512];
    // A missing or empty path falls back to a fixed name, which then goes through the same path
    // check as a given one.
    if (!debug_arg_str(request, "path", path, sizeof path) || !*path) std::snprintf(path, sizeof path, "overlay_fp.json");
    if (const char* refusal = debug_path_refusal(path)) return debug_reply_error(id, refusal);
    const char* error = nullptr;
    std::FILE* f = debug_file_open(path, "wb", &error);
    // A file that could not be opened is reported as -1 entries in a reply that still says ok.
    int entries = f ? overlay_fp_log_write_to(f) : -1;
    // Buffered data may reach the disk only at the close, so a failed close replaces the count
    // with -1.
    if (f && std::fclose(f) != 0) entries = -1;
    ReplyText r(700);
    r.add("{\"id\":%d,\"ok\":true,\"file\":\"", id);
    add_escaped(r, path, 510);
    r.add("\",\"entries\":%d}\n", entries);
    r.send();
}

void cmd_overlay_irq_suppress_on(int32_t id, const char*) {
    overlay_set_irq_suppress(1, 0);
    reply_switch(id, "irq_suppress", 1);
}

void cmd_overlay_irq_suppress_off(int32_t id, const char*) {
    // The counters are copied before suppression is switched off, so was_suppressed is the figure
    // as it stood until then.
    overlay_loader_counts c;
    overlay_loader_counters(&c);
    overlay_set_irq_suppress(0, 0);
    ReplyText r(160);
    r.add("{\"id\":%d,\"ok\":true,\"irq_suppress\":0,\"was_suppressed\":%llu}\n", id,
          (unsigned long long)c.irq_suppressed_calls);
    r.send();
}

void cmd_overlay_irq_ratelimit(int32_t id, const char* request) {
    int32_t n = debug_arg_int(request, "n", 1);
    // The lower bound must come before the cast below: -5 becomes 1 here, but as uint32_t it would
    // be 4294967291.
    if (n < 1) n = 1;
    overlay_set_irq_suppress(1, uint32_t(n));
    ReplyText r(160);
    r.add("{\"id\":%d,\"ok\":true,\"irq_suppress\":1,\"ratelimit\":%d}\n", id, n);
    r.send();
}

void cmd_overlay_native_event_granularity(int32_t id, const char* request) {
    char mode[32];
    if (!debug_arg_str(request, "mode", mode, sizeof mode)) return debug_reply_error(id, "missing mode (conservative|normal)");
    // Only the exact text "conservative" turns the flag on; other text selects normal. The reply
    // is worded from the flag itself, so it shows the mode now in force.
    sched_native_event_granularity = std::strcmp(mode, "conservative") == 0;
    ReplyText r(128);
    r.add("{\"id\":%d,\"ok\":true,\"event_granularity\":\"%s\"}\n", id,
          sched_native_event_granularity ? "conservative" : "normal");
    r.send();
}
