// Dirty-RAM execution: the interpreter's counters, per-PC table and last abort, the
// memory bus's code-page bitmaps, three logs nothing fills (with their dump files), a
// gate range and a break range that only the commands set.
#include <cstring>

#include "core/bus/code_pages.h"
#include "core/interp/interp.h"
#include "debug/server/debug_args.h"
#include "debug/server/debug_commands.h"
#include "debug/server/debug_files.h"
#include "debug/server/debug_rings.h"
#include "debug/server/debug_text.h"

using namespace debug_detail;

namespace {

using ull = unsigned long long;

constexpr size_t kStatsArea = 64 * 1024;
constexpr size_t kListingLimit = 63487;

struct Gate {
    uint32_t lo = 0, hi = 0;
} gate;

struct BreakRange {
    bool active = false;
    uint32_t lo = 0, hi = 0;
    uint64_t hits = 0;
    uint32_t target = 0, ra = 0, a0 = 0, a1 = 0, a2 = 0, a3 = 0, sp = 0, frame = 0;
} brk;

// An address range (defaults 0 and 0xFFFFFFFF); false after the refusal.
bool hex_range(int32_t id, const char* request, const char* lo_key, const char* hi_key, uint32_t* lo, uint32_t* hi) {
    *lo = 0, *hi = 0xFFFFFFFFu;
    return arg_hex(id, request, lo_key, lo) && arg_hex(id, request, hi_key, hi);
}

void bitmap_words(ReplyText& t, uint32_t (*word)(uint32_t), uint32_t count) {
    for (uint32_t i = 0; i < count && t.room() >= 65; ++i) t.add("%s\"0x%08X\"", sep(int(i)), word(i));
}

void empty_log(int32_t id, const char* request, size_t area) {
    uint32_t lo, hi;
    if (!hex_range(id, request, "target_lo", "target_hi", &lo, &hi)) return;
    ReplyText t(area);
    if (!t.ok()) return (void)debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"oom\"}\n", id);
    t.add("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"target_lo\":\"0x%08X\",\"target_hi\":\"0x%08X\","
          "\"entries\":[],\"emitted\":0}\n",
          id, lo, hi);
    t.send();
}

// The logs hold no entry, so a dump is an empty array.
void dump_file(int32_t id, const char* request, const char* fallback) {
    char path[512];
    if (!debug_arg_str(request, "path", path, sizeof path)) std::snprintf(path, sizeof path, "%s", fallback);
    const char* error = nullptr;
    FILE* f = debug_file_open(path, "wb", &error);
    if (!f) {
        if (error == kOutsideFolder) return debug_reply_error(id, error);
        return (void)debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"open failed\"}\n", id);
    }
    std::fputs("[]\n", f);
    std::fclose(f);
    char shown[1024];
    debug_json_escape(path, shown, sizeof shown);
    debug_reply("{\"id\":%d,\"ok\":true,\"file\":\"%s\",\"entries\":%d}\n", id, shown, 0);
}

}  // namespace

void cmd_dirty_ram_stats(int32_t id, const char* request) {
    uint32_t lo, hi;
    if (!hex_range(id, request, "lo", "hi", &lo, &hi)) return;
    lo &= 0x1FFFFFFFu, hi &= 0x1FFFFFFFu;
    const int32_t skip = debug_arg_int(request, "skip", 0);
    ReplyText t(kStatsArea);
    if (!t.ok()) return debug_reply_error(id, "oom");
    const interp_counters c = interp_get_counters();
    t.add("{\"id\":%d,\"ok\":true,\"blocks_run\":%llu,\"insns_run\":%llu,\"aborts\":%llu,\"guard_yields\":%llu,"
          "\"native_handoffs\":%llu,\"dirty_bitmap\":\"0x%08X\",\"per_pc\":[",
          id, ull(c.blocks_run), ull(c.insns_run), ull(c.aborts), ull(c.guard_yields), ull(c.native_handoffs),
          mem_dirty_page_bits(0));
    int matching = 0, emitted = 0;
    for (uint32_t n = 0; n < INTERP_PROFILE_SIZE; ++n) {
        const InterpBlockProfile* e = interp_profile_at(n);
        if (!e->pc || !e->hits) continue;
        const uint32_t p = e->pc & 0x1FFFFFFFu;
        if (p < lo || p >= hi) continue;
        if (matching++ < skip || t.length() > kListingLimit) continue;
        t.add("%s{\"pc\":\"0x%08X\",\"hits\":%llu,\"insns\":%llu,\"entries\":%llu,\"occ_crc\":\"0x%08X\","
              "\"occ_ok\":%u,\"ext_ra\":\"0x%08X\"}",
              sep(emitted), e->pc, ull(e->hits), ull(e->insns), ull(e->entries), e->occ_crc, unsigned(e->occ_ok),
              e->ext_ra);
        ++emitted;
    }
    const uint32_t words = mem_dirty_page_words();
    t.add("],\"per_pc_matching\":%d,\"per_pc_skipped\":%d,\"per_pc_emitted\":%d,\"dirty_bitmap_words\":[", matching,
          skip < 0 ? 0 : (matching < skip ? matching : skip), emitted);
    bitmap_words(t, mem_dirty_page_bits, words);
    const mem_mismatch_record m = mem_last_mismatch();
    t.add("],\"text_native_blocked\":%llu,\"text_diverged_pages\":%u,\"text_exact_mismatches\":%llu,"
          "\"text_exact_last_range\":\"0x%08X\",\"text_exact_last_len\":%u,\"text_exact_last_mismatch\":\"0x%08X\","
          "\"text_exact_last_live\":%u,\"text_exact_last_ref\":%u,\"text_modified_bitmap_words\":[",
          ull(mem_failed_checks()), mem_diverged_page_count(), ull(m.count), m.range_start, m.range_length,
          m.first_offset, unsigned(m.ram_byte), unsigned(m.reference_byte));
    bitmap_words(t, mem_touched_word, words);
    t.add("],\"text_diverged_bitmap_words\":[");
    bitmap_words(t, mem_diverged_word, words);
    t.add("]}\n");
    t.send();
}

void cmd_dirty_ram_unsupported(int32_t id, const char*) {
    const interp_counters c = interp_get_counters();
    const interp_abort_record a = interp_last_abort();
    debug_reply("{\"id\":%d,\"ok\":true,\"aborts\":%llu,\"midblock\":%llu,\"entry\":\"0x%08X\",\"entry_ra\":\"0x%08X\","
                "\"entry_sp\":\"0x%08X\",\"entry_insns\":%u,\"last_pc\":\"0x%08X\",\"last_insn\":\"0x%08X\","
                "\"reason\":\"%s\"}\n",
                id, ull(c.aborts), ull(c.midblock), a.entry, a.entry_ra, a.entry_sp, uint32_t(a.entry_insns),
                a.last_pc, a.last_insn, a.reason ? a.reason : "");
}

void cmd_dirty_block_log(int32_t id, const char* request) { empty_log(id, request, 4u << 20); }
void cmd_dirty_flow_log(int32_t id, const char* request) { empty_log(id, request, 2u << 20); }

void cmd_dirty_insn_log(int32_t id, const char* request) {
    uint32_t lo, hi;
    if (!hex_range(id, request, "pc_lo", "pc_hi", &lo, &hi)) return;
    ReplyText t(16u << 20);
    if (!t.ok()) return (void)debug_reply("{\"id\":%d,\"ok\":false,\"error\":\"oom\"}\n", id);
    t.add("{\"id\":%d,\"ok\":true,\"total\":0,\"available\":0,\"pc_lo\":\"0x%08X\",\"pc_hi\":\"0x%08X\","
          "\"changed_only\":%d,\"entries\":[],\"emitted\":0}\n",
          id, lo, hi,
          debug_arg_int(request, "changed_only", 0) ? 1 : 0);
    t.send();
}

void cmd_dirty_block_dump_file(int32_t id, const char* request) { dump_file(id, request, "dirty_block_log.json"); }
void cmd_dirty_insn_dump_file(int32_t id, const char* request) { dump_file(id, request, "dirty_insn_log.json"); }

void cmd_dirty_insn_gate(int32_t id, const char* request) {
    uint32_t lo = gate.lo, hi = gate.hi;
    if (!arg_hex(id, request, "lo", &lo) || !arg_hex(id, request, "hi", &hi)) return;
    gate.lo = lo, gate.hi = hi;
    debug_reply("{\"id\":%d,\"ok\":true,\"gate_lo\":\"0x%08X\",\"gate_hi\":\"0x%08X\"}\n", id, gate.lo, gate.hi);
}

void cmd_dirty_break_range(int32_t id, const char* request) {
    uint32_t lo = 0, hi = 0;
    if (!arg_hex_required(id, request, "lo", &lo, "missing lo") || !arg_hex_required(id, request, "hi", &hi, "missing hi"))
        return;
    if (lo >= hi) return debug_reply_error(id, "invalid range");
    brk = BreakRange{};
    brk.active = true;
    brk.lo = lo;
    brk.hi = hi;
    debug_reply("{\"id\":%d,\"ok\":true,\"active\":true,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\"}", id, lo, hi);
}

void cmd_dirty_break_clear(int32_t id, const char*) {
    brk.active = false;
    debug_reply_ok(id);
}

void cmd_dirty_break_state(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"active\":%s,\"lo\":\"0x%08X\",\"hi\":\"0x%08X\",\"hits\":%llu,"
                "\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"a2\":\"0x%08X\","
                "\"a3\":\"0x%08X\",\"sp\":\"0x%08X\",\"frame\":%u,\"paused\":false}",
                id, brk.active ? "true" : "false", brk.lo, brk.hi, ull(brk.hits), brk.target, brk.ra, brk.a0, brk.a1,
                brk.a2, brk.a3, brk.sp, brk.frame);
}
